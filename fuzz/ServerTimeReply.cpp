// The server-time reply is plain server text: any bytes must either give the seconds of the first
// well-formed "timestamp=<digits>;;;" (within the calendar) or leave the clock as it was, and the
// clock read from it must stay a date.
#include "online/server/ServerTimeHelper.h"

#include "engine/io/Resources.h"
#include "engine/log/Log.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The reading as the pattern says it, character by character: the first "timestamp=" followed by
// digits and ";;;".
bool FirstMatch(const std::string& reply, std::string& digits) {
    const std::string key = "timestamp=";
    for (std::size_t at = 0; at + key.size() <= reply.size(); ++at) {
        if (reply.compare(at, key.size(), key) != 0) continue;
        std::size_t end = at + key.size();
        while (end < reply.size() && std::isdigit(static_cast<unsigned char>(reply[end]))) ++end;
        if (end == at + key.size() || reply.compare(end, 3, ";;;") != 0) continue;
        digits = reply.substr(at + key.size(), end - at - key.size());
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    engine::Resources::add("EnvironmentVariables", R"({"isDebugBuild":true})");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    std::int64_t seconds = -1;
    const bool parsed = Larkspan::ServerTimeHelper::ParseTimestamp(reply, seconds);
    std::string digits;
    const bool matched = FirstMatch(reply, digits);
    if (parsed) {
        check(matched);
        check(seconds >= 0 && seconds <= 253402300799);
        // Leading zeros aside, the digits are the number.
        std::size_t first = digits.find_first_not_of('0');
        check((first == std::string::npos ? std::string("0") : digits.substr(first)) == std::to_string(seconds));
    } else if (matched) {
        // Refused only past the calendar's end.
        std::size_t first = digits.find_first_not_of('0');
        check(first != std::string::npos && digits.size() - first >= 12);
    }

    Larkspan::ServerTimeHelper& clock = Larkspan::ServerTimeHelper::Instance();
    const bool wasSynced = clock.IsServerTimeSynced();
    engine::LogCapture log;
    int waited = 0;
    clock.WaitServerTimeReady([&] { ++waited; });
    clock.OnGetServerTimeFinished(true, reply, "");
    check(clock.IsServerTimeSynced() == (wasSynced || parsed));
    check(waited == 1);
    if (clock.IsServerTimeSynced()) {
        const engine::DateTime when = clock.ServerDateTime();
        check(when.year() >= 1970 && when.year() <= 9999);
    }
    for (const std::string& line : log.messages()) check(line.size() < 600);
    return 0;
}
