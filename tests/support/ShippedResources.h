#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// The repository's resources folder, as ./play ships it.
inline std::filesystem::path shippedResources() {
    return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "resources").lexically_normal();
}

}  // namespace test_support
