/*
 * Runs the direct file calls on real folders and checks both their results and the kind of error a
 * failure carries as a returned value. The fixture starts a test app and builds paths in its data
 * folder; the sweep of old temporaries instead prepares a folder first and opens an app on it
 * afterwards. Faults that are hard to bring about on a real disk come from an installed file
 * system that fails chosen calls. The two tests at the end need no disk and check how temporary
 * names are recognised and how system error numbers become error kinds.
 */
#include "engine/io/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/io/DataFolder.h"
#include "engine/io/FileSystem.h"
#include "engine/io/Resources.h"
#include "engine/testing/FaultyFileSystem.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

class FilesFixture : public ::testing::Test {
protected:
    testing::TestApp app;
    std::string dir = DataFolder::persistent();
    std::string at(const std::string& name) const { return Files::join(dir, name); }
};

TEST_F(FilesFixture, WholeFileRoundTripsDropTheBomAndLeaveNoTemporaryFiles) {
    // A hex escape takes in as many hex digits as follow it and ends here because h is not one. A
    // text starting with a to f would need the literal split after the mark.
    ASSERT_TRUE(Files::writeText(at("a.txt"), "\xEF\xBB\xBFhello"));
    auto text = Files::readText(at("a.txt"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text.value, "hello");
    auto raw = Files::readBytes(at("a.txt"));
    // Three bytes of the mark and five of "hello": readText() drops the mark from its result, but
    // it stays in the file.
    EXPECT_EQ(raw.value.size(), 8u) << "bytes are read as they are";
    ASSERT_TRUE(Files::writeText(at("a.txt"), "replaced"));
    EXPECT_EQ(Files::readText(at("a.txt")).value, "replaced");
    Bytes bytes{0, 1, 2, 255};
    ASSERT_TRUE(Files::writeBytes(at("b.bin"), bytes));
    EXPECT_EQ(Files::readBytes(at("b.bin")).value, bytes);
    ASSERT_TRUE(Files::createDirectories(at("x/y/z")));
    ASSERT_TRUE(Files::writeText(at("x/y/z/deep.txt"), ""));
    auto list = Files::listFiles(dir);
    ASSERT_TRUE(list);
    EXPECT_EQ(list.value, (std::vector<std::string>{"a.txt", "b.bin"})) << "sorted, files only, no temporaries";
    // A whole number of seconds, so a file system that stores coarser times than the clock can
    // still give back exactly this value.
    auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    ASSERT_TRUE(Files::setModificationTime(at("a.txt"), when));
    EXPECT_EQ(Files::modificationTime(at("a.txt")).value, when);
    ASSERT_TRUE(Files::moveFile(at("a.txt"), at("x/moved.txt")));
    EXPECT_FALSE(Files::exists(at("a.txt")));
    ASSERT_TRUE(Files::copyFile(at("x/moved.txt"), at("copy.txt")));
    EXPECT_EQ(Files::readText(at("copy.txt")).value, "replaced");
    // At this point x still holds moved.txt and y/z/deep.txt, so the call has to remove a filled
    // tree and not just an empty folder.
    ASSERT_TRUE(Files::deleteDirectory(at("x")));
    EXPECT_FALSE(Files::directoryExists(at("x")));
    ASSERT_TRUE(Files::deleteFile(at("copy.txt")));
}

// The leftovers are laid down before any app exists, because the sweep happens when an app opens
// the folder. Creating the app first would leave them untouched by the step under test.
TEST(DataFolder, OpeningItRemovesTemporariesLeftByAKilledProcess) {
    const std::string folder = testing::makeTempFolder();
    auto at = [&](const std::string& name) { return Files::join(folder, name); };
    // Above every possible process id: the writer that left these is gone.
    const std::string dead = std::to_string(2147483647);
    const std::string own = std::to_string(::getpid());
    ASSERT_TRUE(Files::createDirectories(at("saves")));
    // These contain ".tmp-" but do not end in two numbers: "readme" is no number and "odd.tmp-1-x"
    // closes with a letter. A sweep that looked for ".tmp-" alone would delete them.
    for (const char* name : {"keep.json", "notes.tmp-readme", "odd.tmp-1-x"})
        ASSERT_TRUE(Files::writeText(at(name), "kept"));
    // One leftover lies at the top and one in a subfolder, so the sweep has to go down into saves
    // as well.
    for (const std::string& name : {"save.json.tmp-" + dead + "-0", "saves/slot.json.tmp-" + dead + "-17"})
        ASSERT_TRUE(Files::writeText(at(name), "stale"));
    ASSERT_TRUE(Files::writeText(at("mine.tmp-" + own + "-3"), "a write of this process, still under way"));
    {
        // The inner block ends the app before remove_all() takes away the folder it works in.
        testing::TestAppOptions options;
        options.dataFolder = folder;
        testing::TestApp app(options);
        // The listing is sorted and leaves out the folder saves, which is why that one is looked
        // at separately below.
        EXPECT_EQ(Files::listFiles(folder).value,
                  (std::vector<std::string>{"keep.json", "mine.tmp-" + own + "-3", "notes.tmp-readme", "odd.tmp-1-x"}));
        EXPECT_TRUE(Files::listFiles(at("saves")).value.empty());
    }
    std::filesystem::remove_all(folder);
}

TEST_F(FilesFixture, FailuresComeBackAsValuesWithTheirKind) {
    ASSERT_TRUE(Files::writeText(at("plain"), "x"));
    ASSERT_TRUE(Files::createDirectories(at("folder")));
    struct Case {
        const char* name;
        // Reads and listings return a result with a value, writes a bare status. Converting the
        // former to FileStatus lets one table hold them all.
        std::function<FileStatus()> op;
        FileError expected;
    };
    const std::string missing = at("missing.txt");
    // The file "plain" stands where a folder is needed and "folder" where a file is needed, which
    // is a wrong path, whereas a parent that does not exist counts as NotFound. The name of 300
    // letters goes beyond the 255 bytes that common Unix file systems allow for one name.
    const std::vector<Case> cases = {
        {"read missing", [&] { return FileStatus(Files::readText(missing)); }, FileError::NotFound},
        {"write into missing folder", [&] { return Files::writeText(at("nofolder/a.txt"), "x"); }, FileError::NotFound},
        {"write below a file", [&] { return Files::writeText(at("plain/a.txt"), "x"); }, FileError::PathInvalid},
        {"write over a folder", [&] { return Files::writeText(at("folder"), "x"); }, FileError::PathInvalid},
        {"read a folder", [&] { return FileStatus(Files::readBytes(at("folder"))); }, FileError::PathInvalid},
        {"empty path", [&] { return Files::writeText("", "x"); }, FileError::PathInvalid},
        {"delete missing", [&] { return Files::deleteFile(missing); }, FileError::NotFound},
        {"delete missing folder", [&] { return Files::deleteDirectory(at("nofolder")); }, FileError::NotFound},
        {"folder over a file", [&] { return Files::createDirectories(at("plain/sub")); }, FileError::PathInvalid},
        {"list missing", [&] { return FileStatus(Files::listFiles(at("nofolder"))); }, FileError::NotFound},
        {"name too long", [&] { return Files::writeText(at(std::string(300, 'n')), "x"); }, FileError::PathInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileStatus s = c.op();
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.error, c.expected) << s.message;
        EXPECT_FALSE(s.message.empty());
    }
    // Two cases tried to use this file as a folder, and neither may have changed it.
    EXPECT_EQ(Files::readText(at("plain")).value, "x");
}

TEST_F(FilesFixture, ReadOnlyFolderIsAccessDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
    ASSERT_TRUE(Files::createDirectories(at("locked")));
    ::chmod(at("locked").c_str(), 0500);
    // Mode 0500 takes away the right to create entries in the folder, which a new file needs. The
    // status is kept and compared after the mode is back at 0700, so no check stands between
    // locking the folder and unlocking it.
    FileStatus s = Files::writeText(at("locked/a.txt"), "x");
    ::chmod(at("locked").c_str(), 0700);
    EXPECT_EQ(s.error, FileError::AccessDenied);
}

TEST_F(FilesFixture, AnInstalledFaultyFileSystemFailsChosenOperationsAndKeepsTheTarget) {
    ASSERT_TRUE(Files::writeText(at("save.json"), "old"));
    // Installed after the first write, so "old" reaches the disk unhindered and is not among the
    // calls counted below.
    auto fs = testing::FaultyFileSystem::install();
    // Applies to a write whose path contains "save", and to one such call. The second write to
    // save.json therefore goes through with the rule used up.
    fs->fail(testing::FileOp::Write, FileError::DiskFull, "save", 1);
    FileStatus first = Files::writeText(at("save.json"), "new");
    EXPECT_EQ(first.error, FileError::DiskFull);
    EXPECT_EQ(Files::readText(at("save.json")).value, "old");
    EXPECT_TRUE(Files::writeText(at("other.json"), "y")) << "only paths with the fragment fail";
    EXPECT_TRUE(Files::writeText(at("save.json"), "new")) << "the rule was for one call";
    // A refused call counts too: one failed write and two that passed make three.
    EXPECT_EQ(fs->calls(testing::FileOp::Write), 3);
    // Given without a path fragment, so it also applies to save.json.
    fs->fail(testing::FileOp::Read, FileError::AccessDenied);
    EXPECT_EQ(Files::readText(at("save.json")).error, FileError::AccessDenied);
}

TEST_F(FilesFixture, ResourcesComeFromMemoryOrTheFolderWithOrWithoutExtension) {
    std::string folder = testing::makeTempFolder("ls-res");
    Resources::setFolder(folder);
    ASSERT_TRUE(Files::writeText(Files::join(folder, "EnvironmentVariables.json"), "\xEF\xBB\xBF{\"a\":1}"));
    ASSERT_TRUE(Files::writeText(Files::join(folder, "flight.txt"), "rows"));
    // The "?" stands in for a resource that was not found, which keeps that apart from an empty
    // one. The byte order mark is dropped here as it is by Files::readText().
    EXPECT_EQ(Resources::loadText("EnvironmentVariables").value_or("?"), "{\"a\":1}");
    EXPECT_EQ(Resources::loadText("flight").value_or("?"), "rows");
    EXPECT_EQ(Resources::loadText("flight.txt").value_or("?"), "rows");
    EXPECT_FALSE(Resources::loadText("absent"));
    // The path goes up one level and back into the same folder, so it leads to the existing flight
    // file. The refusal is therefore due to the form of the name and not to a missing file.
    EXPECT_FALSE(Resources::loadText("../" + Files::fileName(folder) + "/flight")) << "names stay inside";
    Resources::add("flight", "in memory");
    // flight.txt is still in the folder and still says "rows", so this shows that an entry in
    // memory is preferred to a file.
    EXPECT_EQ(Resources::loadText("flight").value_or("?"), "in memory");
    Files::deleteDirectory(folder);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The mapping is checked by the number itself, so it holds whoever runs the tests (the disk
// case above cannot deny the super-user anything).
TEST(FileSystemTemporaries, KnowsTheNamesAnInterruptedWriteLeaves) {
    struct Case {
        const char* name;
        bool temporary;
    };
    // A match needs a name, then ".tmp-", a number, a hyphen and a number that ends the text.
    // ".tmp-1-2" has no name in front, "a.tmp-1-" lacks the second number, and "a.tmp-1-2.json"
    // goes on after it.
    const Case cases[] = {
        {"queue.json.tmp-4242-0", true}, {"a.tmp-1-23", true},  {"queue.json", false},
        {"notes.tmp", false},            {".tmp-1-2", false},   {"a.tmp-1", false},
        {"a.tmp-x-1", false},            {"a.tmp-1-", false},   {"a.tmp-1-2.json", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FileSystem::isWriteTemporary(c.name), c.temporary) << c.name;
}

TEST(FileErrorFromErrno, MapsEachOsErrorToItsKind) {
    struct Case {
        int osError;
        FileError want;
    };
    // Several errors share a kind: a used-up quota (EDQUOT) or a file-size limit (EFBIG) leaves no
    // room for the bytes just as ENOSPC does. Zero gives None, while numbers that belong to no
    // listed error, such as -1 and 99999, give Other, so an unforeseen error cannot pass for
    // success.
    const Case cases[] = {
        {0, FileError::None},
        {ENOENT, FileError::NotFound},
        {EACCES, FileError::AccessDenied},
        {EPERM, FileError::AccessDenied},
        {EROFS, FileError::AccessDenied},
        {ETXTBSY, FileError::AccessDenied},
        {ENOSPC, FileError::DiskFull},
        {EDQUOT, FileError::DiskFull},
        {EFBIG, FileError::DiskFull},
        {ENAMETOOLONG, FileError::PathInvalid},
        {EINVAL, FileError::PathInvalid},
        {ENOTDIR, FileError::PathInvalid},
        {EISDIR, FileError::PathInvalid},
        {ELOOP, FileError::PathInvalid},
        {EEXIST, FileError::PathInvalid},
        {ENOTEMPTY, FileError::PathInvalid},
        {EIO, FileError::Other},
        {EBADF, FileError::Other},
        {EMFILE, FileError::Other},
        {EINTR, FileError::Other},
        {-1, FileError::Other},
        {99999, FileError::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileErrorFromErrno(c.osError), c.want)
            << "errno " << c.osError << " gave " << fileErrorName(fileErrorFromErrno(c.osError));
}

}  // namespace
}  // namespace engine
