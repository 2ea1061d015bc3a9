// Feeds arbitrary bytes to the loose JSON reader: it must fail cleanly or give a value whose
// written text reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/json/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = engine::Json::parse(text);
    if (!parsed) {
        if (parsed.error().empty()) std::abort();
        return 0;
    }
    for (bool pretty : {false, true}) {
        // What the reader took is within the writer's depth bound too.
        auto written = engine::Json::write(*parsed, pretty);
        if (!written) std::abort();
        auto again = engine::Json::parse(*written);
        if (!again) std::abort();
        // Written text is a fixed point: integral doubles may come back as integers, but the
        // text of the second reading is the text of the first.
        auto rewritten = engine::Json::write(*again, pretty);
        if (!rewritten || *rewritten != *written) std::abort();
    }
    return 0;
}
