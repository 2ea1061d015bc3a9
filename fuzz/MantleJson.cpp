// Feeds any bytes to the core library's JSON reader; whatever it reads must write, read back
// and write again to the very same text (the dialect's writer is exact).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/log/Log.h"
#include "mantle/Static/MiniJson.h"

using Larkspan::Mantle::JsonValue;
using Larkspan::Mantle::MiniJson;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        engine::Log::setConsoleEcho(false);
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    JsonValue tree = MiniJson::Deserialize(text);
    if (tree.IsNone()) return 0;
    for (bool pretty : {false, true}) {
        std::string once = MiniJson::Serialize(tree, pretty);
        JsonValue back = MiniJson::Deserialize(once);
        if (back.IsNone()) std::abort();
        std::string twice = MiniJson::Serialize(back, pretty);
        if (once != twice) std::abort();
    }
    return 0;
}
