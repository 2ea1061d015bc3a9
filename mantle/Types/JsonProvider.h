#pragma once

#include <cstdint>
#include <string_view>

namespace Larkspan::Mantle {

// Stored as a 32-bit integer; any value other than None, NewtonsoftJson and JsonUtility
// behaves as MiniJson.
enum class JsonProvider : int32_t {
    None = 0,
    MiniJson = 1,
    NewtonsoftJson = 2,
    JsonUtility = 3,
    Default = 4,
};

std::string_view JsonProviderName(JsonProvider provider);

}  // namespace Larkspan::Mantle
