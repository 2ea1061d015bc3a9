// Server replies are outside input: the envelope reader must answer every byte string with a
// record or an empty container, never a crash, and claim success only for an "ok" envelope.
#include "framework/http/ResultParser.h"

#include "engine/json/Json.h"
#include "engine/log/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);

    Larkspan::HttpRequestResult record = Larkspan::ResultParser::ParseResult(true, body, "");
    if (record.requestResult != body) std::abort();
    if (record.isSuccess) {
        auto parsed = engine::Json::parse(body);
        if (!parsed || !parsed->isMap()) std::abort();
        const engine::Value& status = (*parsed)["status"];
        if (!status.isText() || status.asText() != "ok" || !(*parsed)["timestamp"].isInt()) std::abort();
        if (!record.errorMessage.empty()) std::abort();
    }

    Larkspan::HttpRequestResult failed = Larkspan::ResultParser::ParseResult(false, body, "0:x");
    if (failed.isSuccess || failed.requestError != "0:x") std::abort();

    auto map = Larkspan::ResultParser::ParseDictionary(body);
    auto list = Larkspan::ResultParser::ParseDictionaryList(body);
    (void)map;
    (void)list;
    return 0;
}
