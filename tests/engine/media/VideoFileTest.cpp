/*
 * Builds small MP4 files in memory and checks the length that VideoFile reads from their movie
 * header. The length is the duration divided by the time scale, and unusable input gives an error
 * instead of a number.
 */
#include "engine/media/VideoFile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/support/Mp4Fixture.h"

namespace engine {
namespace {

using testing::be;
using testing::box;
using testing::mp4;

TEST(VideoFile, TheMovieHeaderGivesTheLengthWhereverTheMovieBoxSits) {
    // A version 1 header has 64-bit times and duration: 9000 units at 600 a second make 15
    // seconds.
    const std::string wideHeader = be(0x01000000, 4) + be(0, 8) + be(0, 8) + be(600, 4) + be(9000, 8);
    struct Case {
        const char* what;
        std::string bytes;
        double seconds;
    };
    // In MP4 a box size of 1 means the real size follows in 64 bits: here 24, for 16 bytes of
    // header and 8 of content. A size of 0, written over bytes 16 to 19, means the box runs to the
    // end of the file.
    const Case cases[] = {
        {"version 0", mp4(1000, 2500), 2.5},
        {"version 1", box("ftyp", "isom") + box("moov", box("mvhd", wideHeader)), 15.0},
        {"after the media data", box("ftyp", "isom") + box("mdat", std::string(300, 'x')) + mp4(90000, 450000).substr(16), 5.0},
        {"a 64-bit box size", be(1, 4) + "free" + be(24, 8) + std::string(8, '\0') + mp4(1, 7), 7.0},
        {"a last box without size", mp4(10, 5).substr(0, 16) + be(0, 4) + mp4(10, 5).substr(20), 0.5},
    };
    for (const Case& c : cases) {
        auto length = VideoFile::declaredLength(c.bytes);
        ASSERT_TRUE(length) << c.what << ": " << length.error();
        EXPECT_DOUBLE_EQ(*length, c.seconds) << c.what;
    }
}

TEST(VideoFile, MalformedFilesAndUnusableLengthsAreRefused) {
    const std::string good = mp4(1000, 2500);
    const std::string cases[] = {
        "",
        "just some text, not a video",
        good.substr(0, good.size() - 10),           // cut inside the movie box
        box("ftyp", "isom"),                         // no movie
        box("moov", box("mvhd", be(0, 8))),          // header too short
        mp4(0, 2500),                                // no time scale: would divide by zero
        mp4(1000, 0),
        mp4(1000, 0xffffffff),                       // "unknown duration"
        be(4, 4) + "moov",                           // size smaller than its own header
    };
    for (const std::string& bytes : cases) {
        auto length = VideoFile::declaredLength(bytes);
        // The value is read only if there is one, as the message is built when the check fails.
        EXPECT_FALSE(length) << bytes.size() << " bytes gave " << (length ? *length : 0);
    }
}

}  // namespace
}  // namespace engine
