/*
 * Pins the path helpers, which work on text and accept both slash and backslash as separators. The
 * first tests split paths into extension, base and directory, including what is written when a
 * part is absent. The last ones compare or shorten paths against Paths::ProjectRoot, so their
 * expected values are built from it at run time.
 */
#include "mantle/Static/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace Larkspan::Mantle {
namespace {

TEST(Paths, ExtensionsStopAtTheLastSeparator) {
    struct Case {
        const char* path;
        bool includeDot;
        bool found;
        const char* extension;
    };
    // A dot counts just within the last component, so dir.old/file has no extension, and neither
    // has name. with nothing after its dot. The last dot wins, giving gz for b.tar.gz, and a
    // leading dot makes all of .profile the extension.
    const Case cases[] = {
        {"dir.old/file", true, false, ""},
        {"name.", true, false, ""},
        {"a/b.tar.gz", false, true, "gz"},
        {"a/b.tar.gz", true, true, ".gz"},
        {".profile", true, true, ".profile"},
        {"a\\b.txt", false, true, "txt"},
        {"", true, false, ""},
    };
    for (const auto& tc : cases) {
        // A leftover value, which shows that a failed search empties the output.
        std::string ext = "junk";
        EXPECT_EQ(Paths::ExtractExtension(tc.path, ext, tc.includeDot), tc.found) << tc.path;
        EXPECT_EQ(ext, tc.extension) << tc.path;
    }
}

TEST(Paths, BaseAndDirectoryNames) {
    struct Case {
        const char* path;
        bool baseFound;
        const char* base;
        bool dirFound;
        const char* dir;
        const char* dirSlash;
    };
    // Trailing separators are dropped before splitting, so a/b/ has base b and directory a. A bare
    // name lies in the current folder, written as a dot.
    const Case cases[] = {
        {"a/b/", true, "b", true, "a", "a/"},
        {"name", true, "name", true, ".", "./"},
        {"a/b/c.txt", true, "c.txt", true, "a/b", "a/b/"},
        {"/top", true, "top", false, "", "/"},
        {"///", false, "", true, ".", "./"},
        {"", false, "", false, "", ""},
    };
    for (const auto& tc : cases) {
        std::string base, dir, dirSlash;
        EXPECT_EQ(Paths::ExtractBasePath(tc.path, base), tc.baseFound) << tc.path;
        EXPECT_EQ(base, tc.base) << tc.path;
        EXPECT_EQ(Paths::ExtractDirectoryPath(tc.path, dir), tc.dirFound) << tc.path;
        EXPECT_EQ(dir, tc.dir) << tc.path;
        // The result is more than the plain form plus a slash: for /top the plain directory is
        // empty and reported as not found, while this form gives the root slash. The return value
        // is not compared here, since dirFound describes the plain form.
        Paths::ExtractDirectoryPath(tc.path, dirSlash, true);
        EXPECT_EQ(dirSlash, tc.dirSlash) << tc.path;
    }
}

TEST(Paths, DecomposeSplitsAtTheLastSeparator) {
    struct Case {
        const char* path;
        bool trailing;
        bool ok;
        const char* dir;
        const char* base;
    };
    // Both parts are written even when the call fails: /x without the trailing slash has an empty
    // directory, so the result is false, yet the base is still x.
    const Case cases[] = {
        {"a\\b", true, true, "a/", "b"},
        {"b", true, true, "./", "b"},
        {"a/b/", false, true, "a", "b"},
        {"/x", false, false, "", "x"},
        {"", true, false, "", ""},
    };
    for (const auto& tc : cases) {
        std::string dir, base;
        EXPECT_EQ(Paths::Decompose(tc.path, dir, base, tc.trailing), tc.ok) << tc.path;
        EXPECT_EQ(dir, tc.dir) << tc.path;
        EXPECT_EQ(base, tc.base) << tc.path;
    }
}

TEST(Paths, ComponentTestJudgesTheFirstOccurrenceOnly) {
    struct Case {
        const char* path;
        const char* name;
        bool expected;
    };
    // Case is ignored and slashes around the name are stripped. In xPlugins/Plugins the first
    // match follows an x and is rejected, and the whole component after it is not tried. An empty
    // name matches nothing.
    const Case cases[] = {
        {"Assets/Plugins/x", "plugins/", true},
        {"xPlugins/Plugins", "Plugins", false},
        {"Plugins", "/Plugins/", true},
        {"a/b/c", "b", true},
        {"a/bc", "b", false},
        {"a/b", "", false},
        {"", "a", false},
        {"a\\B\\c", "b", true},
    };
    for (const auto& tc : cases) EXPECT_EQ(Paths::ContainsComponent(tc.path, tc.name), tc.expected) << tc.path << " ~ " << tc.name;
}

TEST(Paths, ValidityAndAssetPaths) {
    EXPECT_FALSE(Paths::IsValidPath(""));
    EXPECT_TRUE(Paths::IsValidPath("a/b"));
    // The explicit length keeps the zero byte in view; a plain literal would end at a.
    EXPECT_FALSE(Paths::IsValidPath(std::string_view("a\0b", 3)));
    EXPECT_TRUE(Paths::IsValidFileName("dir/file.txt"));
    EXPECT_FALSE(Paths::IsValidFileName("//"));
    EXPECT_TRUE(Paths::IsValidFileName("dir/")) << "the base name of dir/ is dir";
    EXPECT_FALSE(Paths::IsValidFileName(std::string_view("f\0", 2)));
    // A missing Assets/ folder and a missing .asset extension are each added on their own, as the
    // line for Assets/z shows. A path under Packages/ that has an extension stays as it is, and so
    // does an empty one.
    EXPECT_EQ(Paths::DetectAssetPathAssumptions("Data/Config"), "Assets/Data/Config.asset");
    EXPECT_EQ(Paths::DetectAssetPathAssumptions("Packages/x/y.json"), "Packages/x/y.json");
    EXPECT_EQ(Paths::DetectAssetPathAssumptions("Assets/z"), "Assets/z.asset");
    EXPECT_EQ(Paths::DetectAssetPathAssumptions(""), "");
    EXPECT_TRUE(Paths::AreEquivalent("a/b", "a/b"));
    EXPECT_TRUE(Paths::AreEquivalent("a/./b", "a/b"));
    EXPECT_FALSE(Paths::AreEquivalent("a/b", "a/c"));
}

TEST(Paths, EquivalenceComparesAbsoluteFormsFromTheCurrentFolder) {
    const std::string root = Paths::ProjectRoot();
    struct Case {
        std::string a, b;
        bool same;
    };
    // Relative paths must resolve under the project root for the first rows to hold: x/../a/b
    // shrinks to a/b and then equals root/a/./b. An empty path equals just another empty one and
    // does not stand for the current folder.
    const Case cases[] = {
        {root + "/a/b", "a/b", true},
        {"x/../a/b", root + "/a/./b", true},
        {"/tmp/../tmp/z", "/tmp/z", true},
        {root + "/a/b", "a/c", false},
        {"", "a", false},
        {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Paths::AreEquivalent(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(Paths, ProjectRelativeForms) {
    const std::string& root = Paths::ProjectRoot();
    // With an empty root the joined paths below would start at the file system root and test
    // something else.
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.find('\\'), std::string::npos);
    EXPECT_EQ(Paths::MakeRelativeToProject(root + "/Assets/x.txt"), "Assets/x.txt");
    EXPECT_EQ(Paths::MakeRelativeToProject(root), "");
    // A path that does not start with the root is kept, but its backslashes still become slashes.
    EXPECT_EQ(Paths::MakeRelativeToProject("elsewhere\\y"), "elsewhere/y");
}

}  // namespace
}  // namespace Larkspan::Mantle
