#pragma once

#include <string>
#include <string_view>

namespace Larkspan::Mantle {

// Path-text utilities of the core library: acceptable paths and file names, splitting a path
// into directory, base name and extension without touching the disk, component tests, and
// project-relative forms. Both '/' and '\' separate; added separators are always '/'.
struct Paths {
    static constexpr int MaxLength = 260;
    static constexpr std::string_view DirectorySeparators{"/\\", 2};
    static constexpr char DirectorySeparator = '/';
    static constexpr char LameDirectorySeparator = '\\';
    // The platform's forbidden characters (Linux and Android): NUL and '/' in names, NUL in paths.
    static constexpr std::string_view InvalidFileNameChars{"\0/", 2};
    static constexpr std::string_view InvalidPathChars{"\0", 1};

    static bool IsValidPath(std::string_view path);
    static bool IsValidFileName(std::string_view filename);
    static bool AreEquivalent(std::string_view path1, std::string_view path2);
    static std::string DetectAssetPathAssumptions(std::string_view path);

    static bool ExtractExtension(std::string_view filepath, std::string& extension, bool includeDot = true);
    static bool ExtractBasePath(std::string_view filepath, std::string& basepath);
    static bool ExtractDirectoryPath(std::string_view filepath, std::string& dirpath, bool trailing_slash = false);
    static bool Decompose(std::string_view filepath, std::string& dirpath, std::string& basepath,
                          bool trailing_slash = true);
    static bool ContainsComponent(std::string_view path, std::string_view name);

    // The process's current directory with '/' separators, computed once.
    static const std::string& ProjectRoot();
    static std::string MakeRelativeToProject(std::string_view path);
};

}  // namespace Larkspan::Mantle
