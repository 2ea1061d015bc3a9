/*
 * Checks what a run gets to work with when no display is named, and that a window's frame can be
 * kept as a PNG. The first test hides the display variables for its whole length and asks for a
 * backend twice, once insisting on a window and once not. The second opens a window on an X server
 * of its own, writes the shot and decodes the file again to compare its size with the window's.
 */
#include "app/play/Backend.h"

#include "engine/render/Png.h"
#include "tests/support/WindowBackend.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace {

// Clears the variables that name a display for as long as it lives.
class NoDisplay {
public:
    NoDisplay() {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
            // The value is copied before unsetenv, which may invalidate the pointer getenv gave. A
            // variable that was not set gets no entry, so the destructor leaves it unset instead
            // of setting it to an empty text.
            if (const char* value = std::getenv(name)) m_Saved[name] = value;
            unsetenv(name);
        }
    }
    ~NoDisplay() {
        for (const auto& [name, value] : m_Saved) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::string> m_Saved;
};

TEST(PlayBackend, AWindowAskedForWithoutADisplayFailsAndSaysWhy) {
    NoDisplay none;
    const play::Backend asked = play::chooseBackend(play::Mode::Window);
    EXPECT_FALSE(asked.platform);
    EXPECT_FALSE(asked.window);
    EXPECT_NE(asked.error.find("no display"), std::string::npos) << asked.error;
    // Where the display is only wished for, the run goes on headless.
    const play::Backend automatic = play::chooseBackend(play::Mode::Automatic);
    EXPECT_TRUE(automatic.platform);
    EXPECT_FALSE(automatic.window);
    EXPECT_TRUE(automatic.clock) << "headless frames run on the virtual clock";
}

TEST(PlayBackend, TheShotIsAPngOfTheWindowsFrame) {
    test_support::XvfbDisplay x;
    if (!x.running()) GTEST_SKIP() << "No X server could start here (" << x.whyNot() << ")";
    test_support::WindowBackend backend;
    backend.maker(540, 960)();
    ASSERT_TRUE(backend.window) << backend.error;
    const std::string path = (std::filesystem::temp_directory_path() / "play-shot-test.png").string();
    // A file left by an earlier run would decode just as well and hide a shot that was not
    // written.
    std::filesystem::remove(path);
    EXPECT_EQ(play::writeShot(*backend.window, path), "");
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto decoded = engine::Png::decode(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ((*decoded)->width(), 540);
    EXPECT_EQ((*decoded)->height(), 960);
    EXPECT_NE(play::writeShot(*backend.window, "/nonexistent-folder/shot.png"), "") << "a file that cannot be written says so";
    std::filesystem::remove(path);
}

}  // namespace
