/*
 * Exercises reading, writing, touching, listing and deleting files through the static Filesystem
 * facade, and the result codes, exceptions and paths it remembers afterwards. The encoding checks
 * need no files. The others get a new TestApp for each test, build their paths under its data
 * folder and look at raw bytes through the engine's file system instead of the facade. Failures
 * are forced by installing a FaultyFileSystem and arming it for one kind of operation. Since the
 * facade keeps its last outcome between calls, a result has to be checked before the next recorded
 * operation replaces it.
 */
#include "mantle/Static/Filesystem.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/io/FileSystem.h"
#include "engine/io/Files.h"
#include "engine/testing/FaultyFileSystem.h"
#include "engine/testing/TestApp.h"
#include "mantle/Static/MiniJson.h"
#include "mantle/Types/Exceptions.h"
#include "tests/mantle/Static/JsonFixture.h"

namespace Larkspan::Mantle {
namespace {

class FilesystemTest : public Testing::JsonFixture {};

// Passing null resets the default to UTF-8. Ending on that call also leaves the shared default as
// the test found it.
TEST_F(FilesystemTest, DefaultEncodingIsUtf8AndNoneMeansUtf8) {
    EXPECT_EQ(Filesystem::DefaultEncoding(), Encoding::UTF8());
    Filesystem::DefaultEncoding(Encoding::Unicode());
    EXPECT_EQ(Filesystem::DefaultEncoding(), Encoding::Unicode());
    Filesystem::DefaultEncoding(nullptr);
    EXPECT_EQ(Filesystem::DefaultEncoding(), Encoding::UTF8());
}

TEST_F(FilesystemTest, EncodingsTurnTextIntoBytesWithoutPreamble) {
    struct Case {
        const Encoding* encoding;
        std::vector<uint8_t> bytes;
    };
    const std::string text = "A\xC3\xA9\xF0\x9F\x98\x80";  // A, é, and a character outside the basic plane
    // The last character is U+1F600. Less 0x10000 that is 0xF600, whose upper ten bits give the
    // surrogate D83D and lower ten bits DE00, stored as 3D D8 00 DE in little-endian order. ASCII
    // writes one question mark for each UTF-16 unit it can't hold, so this character costs two and
    // the accented letter one.
    const std::vector<Case> cases = {
        {Encoding::UTF8(), {0x41, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}},
        {Encoding::Unicode(), {0x41, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}},
        {Encoding::BigEndianUnicode(), {0x00, 0x41, 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00}},
        {Encoding::ASCII(), {0x41, '?', '?', '?'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.encoding->GetBytes(text), c.bytes) << c.encoding->Name();
        // ASCII has already replaced three units with question marks, so it can't give the text
        // back.
        if (c.encoding != Encoding::ASCII()) {
            EXPECT_EQ(c.encoding->GetString(c.bytes), text) << c.encoding->Name();
        }
    }
    EXPECT_TRUE(Encoding::UTF8()->GetBytes("").empty());
    std::vector<uint8_t> withBom = {0xEF, 0xBB, 0xBF, 'h', 'i'};
    // A byte order mark is dropped from the text and outranks the fallback encoding: FF FE selects
    // little-endian UTF-16 below although UTF-8 is passed. Without a mark the fallback may even be
    // null.
    EXPECT_EQ(Encoding::DecodeWithBom(withBom, Encoding::ASCII()), "hi");
    EXPECT_EQ(Encoding::DecodeWithBom({0xFF, 0xFE, 'h', 0}, Encoding::UTF8()), "h");
    EXPECT_EQ(Encoding::DecodeWithBom({'h', 'i'}, nullptr), "hi");
}

// A fresh app with its own temporary data folder; the installed file system can fail.
class FilesystemFiles : public ::testing::Test {
protected:
    std::string At(const std::string& rel) const { return app.dataFolder() + "/" + rel; }
    // Goes round the facade, so looking at a file doesn't change the last result or paths under
    // test. Only the value is taken and the read's status is not checked, so a test that cares
    // whether the file exists must ask separately.
    std::vector<uint8_t> Bytes(const std::string& path) const {
        return engine::FileSystem::current().readBytes(path).value;
    }
    // Declared before the log capture, so the app is built first and destroyed last.
    engine::testing::TestApp app;
    engine::LogCapture capture;
};

using engine::FileError;
using engine::testing::FileOp;

TEST_F(FilesystemFiles, ResultCodesFollowTheLastOperation) {
    EXPECT_EQ(Filesystem::GetLastIOResult(), IOResult::None);
    EXPECT_TRUE(Filesystem::TryWriteText(At("a.txt"), std::string("hi")));
    EXPECT_EQ(Filesystem::GetLastIOResult(), IOResult::None);  // text writes record nothing
    std::string text;
    EXPECT_TRUE(Filesystem::TryReadText(At("a.txt"), text));
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(Filesystem::GetLastIOResult(), IOResult::Success);
    EXPECT_EQ(Filesystem::LastReadPath(), At("a.txt"));

    struct Case {
        const char* what;
        std::function<bool()> op;
        IOResult code;
    };
    auto fs = engine::testing::FaultyFileSystem::install();
    // Each fault is armed inside its own lambda, just before the operation it should hit. Arming
    // them while the table is built would put them all in force at once. The lambdas capture by
    // reference and run in this order in the loop below.
    const std::vector<Case> cases = {
        {"missing json", [&] { JsonObjectPtr o; return Filesystem::TryReadJsonObject(At("nope.json"), o); }, IOResult::PathNotFound},
        {"empty path", [&] { std::string t; return Filesystem::TryReadText("", t); }, IOResult::PathNotValid},
        {"missing text", [&] { std::string t; return Filesystem::TryReadText(At("nope.txt"), t); }, IOResult::PathNotFound},
        {"disk full", [&] {
             fs->fail(FileOp::Write, FileError::DiskFull, "", 1);
             return Filesystem::TryWriteJson(At("d/full.json"), JsonValue(1));
         }, IOResult::DiskFull},
        {"read-only", [&] {
             fs->fail(FileOp::Write, FileError::AccessDenied, "", 1);
             return Filesystem::TryWriteBinary(At("ro.bin"), {1, 2});
         }, IOResult::NotPermitted},
        {"no folder allowed", [&] {
             // The parent folders don't exist yet, so the touch has to create them first and fails
             // at that step.
             fs->fail(FileOp::CreateDirectories, FileError::AccessDenied, "", 1);
             return Filesystem::TryTouch(At("deep/er/t.txt"));
         }, IOResult::NotPermitted},
        {"array as object", [&] {
             // The write before the read succeeds, but the read comes last, so its code is the one
             // left to check. The pointer starts non-null to prove that a failed read clears it.
             Filesystem::TryWriteJson(At("arr.json"), MiniJson::Deserialize("[1]"));
             JsonObjectPtr o = MakeJsonObject({});
             bool ok = Filesystem::TryReadJsonObject(At("arr.json"), o);
             EXPECT_EQ(o, nullptr);
             return ok;
         }, IOResult::UnknownFailure},
        {"other failure", [&] {
             fs->fail(FileOp::Read, FileError::Other, "", 1);
             std::vector<uint8_t> b;
             return Filesystem::TryReadBinary(At("a.txt"), b);
         }, IOResult::UnknownFailure},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.op()) << c.what;
        // The code is read straight after its operation, because the next case overwrites it.
        EXPECT_EQ(Filesystem::GetLastIOResult(), c.code) << c.what;
    }
    // Both ways of asking for the last failure must agree. They are compared by message, so they
    // need not hand back the same exception pointer.
    std::exception_ptr ex;
    ASSERT_TRUE(Filesystem::TryGetLastException(ex));
    EXPECT_EQ(Exceptions::MessageOf(ex), Exceptions::MessageOf(Filesystem::LastException()));
}

TEST_F(FilesystemFiles, JsonFilesCarryTheByteOrderMarkAndAFailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(Filesystem::TryWriteJson(At("j/s.json"), JsonValue(MakeJsonObject({{"a", 1}}))));
    // Three mark bytes come first, then the compact text without spaces.
    EXPECT_EQ(Bytes(At("j/s.json")), (std::vector<uint8_t>{0xEF, 0xBB, 0xBF, '{', '"', 'a', '"', ':', '1', '}'}));
    ASSERT_TRUE(Filesystem::TryWriteJson(At("j/p.json"), JsonValue(MakeJsonObject({{"a", 1}})), true));
    // The pretty form uses a bare line feed and two spaces of indent: 12 characters plus the 3
    // mark bytes make 15 bytes.
    EXPECT_EQ(Bytes(At("j/p.json")).size(), 3u + std::string("{\n  \"a\": 1\n}").size());
    EXPECT_EQ(Filesystem::LastModifiedPath(), At("j/p.json"));
    ASSERT_TRUE(Filesystem::TryWriteText(At("j/t.txt"), std::string("x")));
    // Text writes add no byte order mark, unlike JSON writes.
    EXPECT_EQ(Bytes(At("j/t.txt")), (std::vector<uint8_t>{'x'}));

    JsonObjectPtr back;
    ASSERT_TRUE(Filesystem::TryReadJsonObject(At("j/s.json"), back));
    EXPECT_EQ((*back)["a"], JsonValue(1));

    // Writes replace the file atomically: a write that fails half-way leaves the old bytes.
    auto fs = engine::testing::FaultyFileSystem::install();
    fs->fail(FileOp::Write, FileError::DiskFull);
    EXPECT_FALSE(Filesystem::TryWriteJson(At("j/s.json"), JsonValue(MakeJsonObject({{"a", 2}}))));
    EXPECT_EQ(Filesystem::GetLastIOResult(), IOResult::DiskFull);
    fs->clear();
    // This must stop the test on failure, since a failed read can leave the pointer null and the
    // next line dereferences it.
    ASSERT_TRUE(Filesystem::TryReadJsonObject(At("j/s.json"), back));
    EXPECT_EQ((*back)["a"], JsonValue(1));
}

TEST_F(FilesystemFiles, AJsonWriteWhoseSerializerFailsPartWayKeepsTheOldFile) {
    ASSERT_TRUE(Filesystem::TryWriteJson(At("w.json"), MiniJson::Deserialize(R"({"v":1})")));
    // The raw bytes are kept, not the parsed value, so even a changed mark or a truncated tail
    // would be noticed.
    const std::vector<uint8_t> before = Bytes(At("w.json"));
    // Nested past the writer's limit: it has written `{"big":[1,[[[...` when it throws.
    JsonArrayPtr deep = MakeJsonArray({});
    JsonArrayPtr innermost = deep;
    // Each round puts an empty array inside the current innermost one and steps into it. The
    // nesting grows only because the value shares the array it is given: elements pushed into it
    // later must show up through the outermost pointer. The eight extra levels carry the depth
    // past the limit whatever its value.
    for (int i = 0; i < RecursiveSerializer::MaxDepth + 8; ++i) {
        JsonArrayPtr next = MakeJsonArray({});
        innermost->push_back(JsonValue(next));
        innermost = next;
    }
    JsonValue big(MakeJsonObject({{"big", JsonValue(MakeJsonArray({1, JsonValue(deep)}))}}));
    // Both output formats have to fail without touching the target.
    for (bool pretty : {false, true}) {
        EXPECT_FALSE(Filesystem::TryWriteJson(At("w.json"), big, pretty)) << pretty;
        EXPECT_EQ(Bytes(At("w.json")), before) << pretty;
    }
    EXPECT_FALSE(Filesystem::TryWriteJson(At("fresh.json"), big));
    // With no earlier file to keep, a failed write must not leave a partial one under the target
    // name.
    EXPECT_FALSE(Filesystem::PathExists(At("fresh.json")));
}

TEST_F(FilesystemFiles, TypedReadsAndPopulateGoThroughTheJsonFacade) {
    ASSERT_TRUE(Filesystem::TryWriteJson(At("v.json"), MiniJson::Deserialize(R"({"k":[1,2]})")));
    std::map<std::string, std::vector<int>> m;
    EXPECT_TRUE(Filesystem::TryReadJson(At("v.json"), m));
    EXPECT_EQ(m["k"], (std::vector<int>{1, 2}));
    int n = 5;
    EXPECT_FALSE(Filesystem::TryReadJson(At("missing.json"), n));
    EXPECT_EQ(Filesystem::GetLastIOResult(), IOResult::PathNotFound);
    std::exception_ptr ex;
    ASSERT_TRUE(Filesystem::TryGetLastException(ex));
    // The typed read reports a missing file with this fixed text, so changing the wording breaks
    // the test.
    EXPECT_EQ(Exceptions::MessageOf(ex), "File does not exist!");

    std::map<std::string, std::vector<int>> into;
    EXPECT_TRUE(Filesystem::TryPopulateJson(At("v.json"), into));
    EXPECT_EQ(into["k"].size(), 2u);
    ASSERT_TRUE(Filesystem::TryWriteJson(At("arr.json"), MiniJson::Deserialize("[1]")));
    // A root array can't populate a map. The file itself is sound, as the array read below shows,
    // so the failure is about the shape of the root and not about reading.
    EXPECT_FALSE(Filesystem::TryPopulateJson(At("arr.json"), into));
    EXPECT_EQ(Filesystem::GetLastIOResult(), IOResult::UnknownFailure);
    JsonArrayPtr arr;
    EXPECT_TRUE(Filesystem::TryReadJsonArray(At("arr.json"), arr));
    EXPECT_EQ(arr->size(), 1u);
}

TEST_F(FilesystemFiles, TouchDeleteAndListWorkOnFilesAndFolders) {
    // Neither folder exists, so touch has to create both as well as the empty file.
    ASSERT_TRUE(Filesystem::TryTouch(At("x/y/t.txt")));
    EXPECT_TRUE(Filesystem::PathExists(At("x/y/t.txt")));
    EXPECT_TRUE(Bytes(At("x/y/t.txt")).empty());
    ASSERT_TRUE(Filesystem::TryWriteText(At("x/y/t.txt"), std::string("keep")));
    // Moves the app's clock on so that the second touch happens later than the write. Touching an
    // existing file must leave its content alone.
    app.clock().advance(5);
    ASSERT_TRUE(Filesystem::TryTouch(At("x/y/t.txt")));
    EXPECT_EQ(Bytes(At("x/y/t.txt")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    // The two overloads, one filling a FileInfo and one a shared interface pointer, must report
    // the same path.
    FileInfo last;
    EXPECT_TRUE(Filesystem::TryGetLastModified(last));
    EXPECT_EQ(last.FullName(), At("x/y/t.txt"));
    std::shared_ptr<ICustomFileInfo> info;
    EXPECT_TRUE(Filesystem::TryGetLastModified(info));
    EXPECT_EQ(info->Path(), At("x/y/t.txt"));

    ASSERT_TRUE(Filesystem::TryWriteText(At("x/y/u.txt"), std::string("u")));
    std::vector<std::string> names;
    for (const FileInfo& f : Filesystem::GetFiles(At("x/y"))) names.push_back(f.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"t.txt", "u.txt"}));
    // Given a file instead of a folder, the listing holds just that file; a path that doesn't
    // exist gives an empty list and no failure.
    EXPECT_EQ(Filesystem::GetFiles(At("x/y/u.txt")).size(), 1u);
    EXPECT_TRUE(Filesystem::GetFiles(At("none")).empty());

    // The facade copies the implementation's path, which the unrecorded text write moved.
    std::string before = Filesystem::CurrentImpl().LastModifiedPath();
    // Deleting something that isn't there counts as success but doesn't become the last modified
    // path.
    EXPECT_TRUE(Filesystem::TryDeletePath(At("nothing-here")));
    EXPECT_EQ(Filesystem::LastModifiedPath(), before);
    EXPECT_EQ(Filesystem::GetLastIOResult(), IOResult::Success);
    FileInfo u(At("x/y/u.txt"));
    EXPECT_TRUE(Filesystem::TryDelete(&u));
    EXPECT_FALSE(u.Exists());
    // The folder still holds y/t.txt, so deletion has to be recursive.
    EXPECT_TRUE(Filesystem::TryDeletePath(At("x")));
    EXPECT_FALSE(Filesystem::PathExists(At("x/y/t.txt")));
    EXPECT_EQ(Filesystem::LastModifiedPath(), At("x"));

    // CR LF, a lone CR and a lone LF each end one line. The blank line is kept, while the final
    // line feed adds no sixth entry.
    ASSERT_TRUE(Filesystem::TryWriteText(At("l.txt"), std::string("a\r\nb\rc\n\nd\n")));
    std::vector<std::string> lines;
    EXPECT_TRUE(Filesystem::TryReadLines(At("l.txt"), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
}

TEST_F(FilesystemFiles, FolderListingsLeaveOutTheTemporariesOfInterruptedWrites) {
    ASSERT_TRUE(Filesystem::TryWriteText(At("q/1.json"), std::string("[1]")));
    // What a write killed before its rename leaves beside the target.
    ASSERT_TRUE(engine::Files::writeText(At("q/2.json.tmp-4242-7"), "[2,"));
    // Near misses that must stay listed: one has no numbered tail, one has a letter where the
    // first number belongs, and one has a single number instead of two. A looser pattern would
    // hide users' own files.
    for (const char* kept : {"3.tmp", "4.json.tmp-x-1", "5.json.tmp-12"})
        ASSERT_TRUE(engine::Files::writeText(At(std::string("q/") + kept), "x"));
    std::vector<std::string> names;
    for (const FileInfo& f : Filesystem::GetFiles(At("q"))) names.push_back(f.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"1.json", "3.tmp", "4.json.tmp-x-1", "5.json.tmp-12"}));
    EXPECT_TRUE(engine::FileSystem::isWriteTemporary("2.json.tmp-4242-7"));
    EXPECT_FALSE(engine::FileSystem::isWriteTemporary("2.json"));
}

TEST_F(FilesystemFiles, InterpretsFailuresByKindAndMessage) {
    struct Case {
        std::exception_ptr ex;
        IOResult code;
    };
    auto io = [](const char* m) { return std::make_exception_ptr(IOException(m)); };
    // Message matching ignores case. For the argument, path, folder and access exceptions the type
    // decides instead. Wrappers are opened first, so a silenced, unanticipated
    // FileNotFoundException still reads as PathNotFound, while a wrapper with nothing inside is
    // UnknownFailure. A null exception means success.
    const std::vector<Case> cases = {
        {nullptr, IOResult::Success},
        {io("Disk Full while writing"), IOResult::DiskFull},
        {io("No space left on device"), IOResult::DiskFull},
        {io("SHARING violation on path"), IOResult::FileAlreadyInUse},
        {io("Win32 IO returned 997. Path: x"), IOResult::FileAlreadyInUse},
        {io("invalid handle"), IOResult::NotPermitted},
        {io("you lack permission"), IOResult::NotPermitted},
        {io("something odd"), IOResult::UnknownFailure},
        {std::make_exception_ptr(ArgumentException("bad")), IOResult::PathNotValid},
        {std::make_exception_ptr(PathTooLongException("long")), IOResult::PathNotValid},
        {std::make_exception_ptr(DirectoryNotFoundException("d")), IOResult::PathNotFound},
        {std::make_exception_ptr(UnauthorizedAccessException("no")), IOResult::NotPermitted},
        {Exceptions::Silenced(std::make_exception_ptr(
             UnanticipatedException(std::make_exception_ptr(FileNotFoundException("gone", "p"))))),
         IOResult::PathNotFound},
        {std::make_exception_ptr(UnanticipatedException(std::string("none inside"))), IOResult::UnknownFailure},
        {std::make_exception_ptr(std::runtime_error("other")), IOResult::UnknownFailure},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Filesystem::InterpretException(c.ex), c.code) << Exceptions::MessageOf(c.ex);
    }
}

TEST_F(FilesystemFiles, KeepsOnlyTheFourNewestResults) {
    std::string t;
    // Five failures, one more than the history holds.
    for (int i = 0; i < 5; ++i) Filesystem::TryReadText(At("missing" + std::to_string(i)), t);
    int found = 0;
    for (int i = 0; i < 4; ++i) {
        std::exception_ptr ex;
        // Passing true consumes the failure that is found.
        if (Filesystem::TryGetLastException(ex, true)) ++found;
    }
    EXPECT_EQ(found, 4);  // each consumed one is silenced in place, so it is found again
    std::exception_ptr ex;
    ASSERT_TRUE(Filesystem::TryGetLastException(ex));
    EXPECT_EQ(Filesystem::InterpretException(ex), IOResult::PathNotFound);  // silenced: same code
    EXPECT_EQ(Filesystem::GetLastIOResult(), IOResult::PathNotFound);

    EXPECT_TRUE(Filesystem::TryWriteBinary(At("ok.bin"), {1}));
    // With the last argument false only the newest result counts, and that is the successful
    // write. With true the search goes back past it to an older failure.
    EXPECT_FALSE(Filesystem::TryGetLastException(ex, false, false));  // the newest succeeded
    EXPECT_TRUE(Filesystem::TryGetLastException(ex, false, true));
}

TEST_F(FilesystemFiles, TempPathsRefuseInvalidNamesWithAWarning) {
    EXPECT_EQ(Filesystem::GetTempPath("a.tmp"), app.cacheFolder() + "/a.tmp");
    EXPECT_EQ(Filesystem::GetTempPath(), app.cacheFolder() + "/");
    // The explicit length of 8 keeps the embedded null character and what follows it; without it
    // the string would end at "bad", a valid name. The refused name is replaced by a fixed one in
    // the same folder.
    EXPECT_EQ(Filesystem::GetTempPath(std::string("bad\0name", 8)), app.cacheFolder() + "/check_ur_warnings.tmp");
}

}  // namespace
}  // namespace Larkspan::Mantle
