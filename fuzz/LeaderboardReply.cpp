// Leaderboard downloads are server replies of any size and shape: every text must give a list of
// rows in reply order, the filtered list being the rows of that stage of the whole one, and the
// log must never take the reply's text.
#include "online/leaderboard/LeaderboardHelper.h"

#include "engine/io/Resources.h"
#include "engine/log/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    // Debug builds log the warnings of a bad reply: the gates are open so those lines are made.
    engine::Resources::add("EnvironmentVariables", R"({"isDebugBuild":true})");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the stage a daily or weekly reply is filtered by.
    const int stage = data[0] % 4;
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    engine::LogCapture log;
    const Larkspan::LeaderboardDataList all = Larkspan::LeaderboardHelper::ParseLeaderboardScores(reply, -1);
    const Larkspan::LeaderboardDataList staged = Larkspan::LeaderboardHelper::ParseLeaderboardScores(reply, stage);
    std::size_t next = 0;
    for (const auto& entry : staged.dataList) {
        check(entry.stageNum == stage);
        while (next < all.dataList.size() &&
               !(all.dataList[next].stageNum == entry.stageNum && all.dataList[next].score == entry.score &&
                 all.dataList[next].name == entry.name && all.dataList[next].scoreDate == entry.scoreDate))
            ++next;
        check(next < all.dataList.size());
        ++next;
    }
    check(all.Ascending().dataList.size() == all.dataList.size());
    check(all.Descending().dataList.size() == all.dataList.size());
    for (const auto& entry : all.dataList) (void)entry.ToString();
    // Lines of the log are bounded whatever the reply's size.
    for (const std::string& line : log.messages()) check(line.size() < 600);
    return 0;
}
