#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/io/FileSystem.h"

namespace engine {

// Built-in resources by name: files in the resources folder, found beside the executable
// ("resources/") or set by the application. A name may omit its extension; ".json", ".txt" and
// ".bytes" are tried in that order.
class Resources {
public:
    static std::optional<std::string> loadText(std::string_view name);
    static std::optional<Bytes> loadBytes(std::string_view name);
    static bool exists(std::string_view name);

    static const std::string& folder();
    static void setFolder(std::string folder);
    // A resource held in memory, found before the folder (tests and generated content).
    static void add(std::string name, std::string content);
    static void remove(std::string_view name);
};

}  // namespace engine
