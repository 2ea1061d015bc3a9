#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mantle/Runtime/HashMap.h"
#include "mantle/Types/TimeInterval.h"
#include "mantle/Types/Type.h"

namespace Larkspan::Mantle {

// Times named stretches of code: a scope opened with a name adds its time, its call count and
// its spread to one shared record of that name when it closes (on Dispose or destruction).
//   { CodeJudge judge("Pathfinding"); FindPath(); }
//   CodeJudge::ReportOnGUI("Pathfinding");
// Main thread only; the records have no lock.
class CodeJudge {
public:
    struct Case {
        std::int64_t Time = 0;
        std::int64_t Count = 0;
        std::int64_t Bytes = 0;
        // Sum of squared deviations, each carrying the sign of its deviation.
        double Deviations = 0;
        std::int32_t OnGUILine = -1;
        friend bool operator==(const Case&, const Case&) = default;
    };

    explicit CodeJudge(std::string identifier, std::uint32_t increment = 1);
    CodeJudge(CodeJudge&& other) noexcept;
    CodeJudge& operator=(CodeJudge&&) = delete;
    CodeJudge(const CodeJudge&) = delete;
    CodeJudge& operator=(const CodeJudge&) = delete;
    ~CodeJudge() { Dispose(); }

    // Closes the scope; closing again does nothing.
    void Dispose();
    bool IsOpen() const { return !m_Identifier.empty(); }

    // 100 ns ticks of the shared stopwatch, at least 1.
    static std::int64_t GetTicks();
    // Allocations are not measured here.
    static std::int64_t GetBytes(bool collect);

    static std::int64_t GetCount(std::string_view identifier);
    static void Report(std::string_view identifier, TimeInterval& totalTime, std::int64_t& callCount);
    // Times in ticks; zeros and line -1 for a name without a record.
    static void Report(std::string_view identifier, std::int64_t& totalTime, std::int64_t& callCount,
                       std::int64_t& bytes, std::int64_t& avgTime, std::int64_t& variance, std::int32_t& guiLine);
    // "identifier", "totalTime", "callCount", "bytes", "avgTime", "variance", "stdev", "guiLine".
    static HashMap<std::string, Object> Report(std::string_view identifier);
    static void ReportJson(std::string_view identifier, std::string& json,
                           TimeInterval::Units units = TimeInterval::Units::Milliseconds, std::string_view fmt = "F1");
    // One label per record, stacked down from the top left in the order they are first drawn.
    static void ReportOnGUI(std::string_view identifier, TimeInterval::Units units = TimeInterval::Units::Milliseconds,
                            std::string_view fmt = "F1");

    // Zeroes the figures; the record keeps its screen line.
    static void Reset(std::string_view identifier);
    // When the record had a screen line, every record takes a new one on its next draw.
    static void Remove(std::string_view identifier);
    static void RemoveAll();

    static bool TryGetCase(std::string_view identifier, Case& out);

private:
    std::string m_Identifier;
    std::uint32_t m_Increment = 1;
    std::int64_t m_StartBytes = 0;
    std::int64_t m_StartTicks = 0;
};

}  // namespace Larkspan::Mantle
