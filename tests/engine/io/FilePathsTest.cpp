/*
 * Checks two questions about paths that are answered from the text alone: which absolute path a
 * string stands for, and whether a name stays inside the folder it will be joined to. Expectations
 * for relative paths are built from the current directory, so the first test holds wherever it is
 * started.
 */
#include "engine/io/FilePaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace engine {
namespace {

TEST(FilePaths, AbsoluteFormsResolveDotsInTheTextFromTheCurrentDirectory) {
    auto here = FilePaths::currentDirectory();
    ASSERT_TRUE(here.ok()) << here.message;
    EXPECT_EQ(here.value, std::filesystem::current_path().string());
    // front() on an empty string is undefined, so the test has to stop here if the directory is
    // empty.
    ASSERT_FALSE(here.value.empty());
    EXPECT_EQ(here.value.front(), '/');
    struct Case {
        std::string path;
        std::string absolute;
    };
    const Case cases[] = {
        {"a/b", here.value + "/a/b"},
        {"a/./b/../c", here.value + "/a/c"},
        {"/var/../tmp/x.txt", "/tmp/x.txt"},
        {"/no/such/folder/../file", "/no/such/file"},  // the disk is not consulted
        {".", here.value + "/"},
    };
    for (const Case& c : cases) {
        auto r = FilePaths::absolute(c.path);
        ASSERT_TRUE(r.ok()) << c.path << ": " << r.message;
        EXPECT_EQ(r.value, c.absolute) << c.path;
    }
    auto empty = FilePaths::absolute("");
    EXPECT_FALSE(empty.ok());
    EXPECT_EQ(empty.error, FileError::PathInvalid);
}

TEST(FilePaths, OnlyPlainRelativePathsStayInsideTheirFolder) {
    struct Case {
        std::string path;
        bool inside;
    };
    // Whole parts decide, not substrings: "..c" merely starts with dots and passes, while an empty
    // part, "." or ".." is refused. The last case gives its length, 3, because a plain literal
    // would end at the zero byte and become "a".
    const Case cases[] = {
        {"screenshot.png", true},
        {"skins/Comet_Setting.json", true},
        {"a.b/..c/d", true},
        {"", false},
        {"/etc/passwd", false},
        {"../outside", false},
        {"skins/../../outside", false},
        {"./here", false},
        {"skins//double", false},
        {"skins/", false},
        {"skins\\..\\outside", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(FilePaths::staysInside(c.path), c.inside) << c.path;
}

}  // namespace
}  // namespace engine
