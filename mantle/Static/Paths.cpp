/*
 * Splits, checks and rewrites path text; only AreEquivalent and ProjectRoot call the engine's file
 * functions themselves. The base-name, directory and combined splitters share one route: trim
 * trailing separators, then cut at the last one left. They write their out strings even when they
 * return false, so the bool decides whether the text counts. MakeRelativeToProject depends on the
 * root that ProjectRoot caches.
 */
#include "mantle/Static/Paths.h"

#include <algorithm>
#include <cctype>

#include "engine/io/FilePaths.h"

namespace Larkspan::Mantle {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string_view TrimTrailingSeparators(std::string_view path) {
    while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
    return path;
}

std::size_t LastSeparator(std::string_view path) { return path.find_last_of(Paths::DirectorySeparators); }

std::string Forward(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// The cast is needed: tolower is undefined for a negative char, which bytes above 127 are where
// char is signed.
char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool Paths::IsValidPath(std::string_view path) {
    return !path.empty() && path.find_first_of(InvalidPathChars) == std::string_view::npos;
}

// Only the last component is judged, so "a/b" passes when "b" does. The split has already removed
// any '/', which leaves NUL as the character that can still fail here.
bool Paths::IsValidFileName(std::string_view filename) {
    std::string base;
    return ExtractBasePath(filename, base) && base.find_first_of(InvalidFileNameChars) == std::string::npos;
}

bool Paths::AreEquivalent(std::string_view path1, std::string_view path2) {
    if (path1 == path2) return true;
    const auto a = engine::FilePaths::absolute(std::string(path1));
    const auto b = engine::FilePaths::absolute(std::string(path2));
    return a.ok() && b.ok() && a.value == b.value;
}

std::string Paths::DetectAssetPathAssumptions(std::string_view path) {
    if (path.empty()) return std::string(path);
    std::string out(path);
    std::string ext;
    // "Foo" becomes "Foo.asset", then "Assets/Foo.asset". A dot in a directory name is no
    // extension, so "a.b/c" gains the suffix too.
    if (!ExtractExtension(out, ext)) out += ".asset";
    if (!out.starts_with("Assets/") && !out.starts_with("Packages/")) out = "Assets/" + out;
    return out;
}

bool Paths::ExtractExtension(std::string_view filepath, std::string& extension, bool includeDot) {
    extension.clear();
    if (filepath.empty()) return false;
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = filepath.size(); i-- > 0;) {
        const char c = filepath[i];
        if (IsSeparator(c)) break;
        if (c == '.') {
            dot = i;
            break;
        }
    }
    // A dot at the very end, as in "name.", gives no extension; a leading dot counts, so ".cfg"
    // yields ".cfg".
    if (dot == std::string_view::npos || dot + 1 == filepath.size()) return false;
    extension = std::string(filepath.substr(includeDot ? dot : dot + 1));
    return true;
}

bool Paths::ExtractBasePath(std::string_view filepath, std::string& basepath) {
    basepath = std::string(filepath);
    if (filepath.empty()) return false;
    const std::string_view trimmed = TrimTrailingSeparators(filepath);
    const std::size_t sep = LastSeparator(trimmed);
    // "a/b/" trims to "a/b" and yields "b". Text made only of separators trims to nothing, so the
    // result is empty and the answer false.
    basepath = std::string(sep == std::string_view::npos ? trimmed : trimmed.substr(sep + 1));
    return !basepath.empty();
}

bool Paths::ExtractDirectoryPath(std::string_view filepath, std::string& dirpath, bool trailing_slash) {
    dirpath = std::string(filepath);
    if (filepath.empty()) return false;
    const std::string_view trimmed = TrimTrailingSeparators(filepath);
    const std::size_t sep = LastSeparator(trimmed);
    // Without a separator the directory is ".". "/b" leaves an empty directory, which fails unless
    // trailing_slash turns it into "/".
    dirpath = sep == std::string_view::npos ? std::string(".") : std::string(trimmed.substr(0, sep));
    if (trailing_slash) dirpath += DirectorySeparator;
    return !dirpath.empty();
}

bool Paths::Decompose(std::string_view filepath, std::string& dirpath, std::string& basepath, bool trailing_slash) {
    dirpath = basepath = std::string(filepath);
    if (filepath.empty()) return false;
    const std::string_view trimmed = TrimTrailingSeparators(filepath);
    const std::size_t sep = LastSeparator(trimmed);
    if (sep != std::string_view::npos) {
        dirpath = std::string(trimmed.substr(0, sep));
        basepath = std::string(trimmed.substr(sep + 1));
    } else {
        dirpath.assign(1, '.');
    }
    // The slash is added before the test, so "/b" splits into "/" and "b" and succeeds, but fails
    // with trailing_slash false.
    if (trailing_slash) dirpath += DirectorySeparator;
    return !basepath.empty() && !dirpath.empty();
}

bool Paths::ContainsComponent(std::string_view path, std::string_view name) {
    if (path.empty()) return false;
    while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsSeparator(name.back())) name.remove_suffix(1);
    if (name.empty() || name.size() > path.size()) return false;
    std::size_t at = std::string_view::npos;
    for (std::size_t i = 0; i + name.size() <= path.size(); ++i) {
        std::size_t k = 0;
        while (k < name.size() && Fold(path[i + k]) == Fold(name[k])) ++k;
        if (k == name.size()) {
            at = i;
            break;
        }
    }
    if (at == std::string_view::npos) return false;
    // Only the first occurrence is judged: it must be a whole component.
    const std::size_t end = at + name.size();
    // "/Editor/" is stripped to "Editor" and found in "Assets/editor/x" at 7, ending at 13;
    // separators stand at 6 and 13, so it matches.
    const bool starts = at == 0 || IsSeparator(path[at - 1]);
    const bool ends = end == path.size() || IsSeparator(path[end]);
    return starts && ends;
}

const std::string& Paths::ProjectRoot() {
    // A failed lookup is cached too: the root then stays empty for the life of the process.
    static const std::string s_ProjectRoot = [] {
        const auto here = engine::FilePaths::currentDirectory();
        return here.ok() ? Forward(here.value) : std::string();
    }();
    return s_ProjectRoot;
}

std::string Paths::MakeRelativeToProject(std::string_view path) {
    std::string forward = Forward(path);
    const std::string& root = ProjectRoot();
    // An empty root is a prefix of every path and would cost each its first character, hence the
    // test.
    if (!root.empty() && forward.starts_with(root)) {
        // The root and the separator after it go; the root itself becomes "".
        const std::size_t cut = std::min(forward.size(), root.size() + 1);
        return forward.substr(cut);
    }
    return forward;
}

}  // namespace Larkspan::Mantle
