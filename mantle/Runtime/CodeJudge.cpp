/*
 * Adds up the time spent in named scopes and turns the sums into figures for callers, JSON and
 * screen labels. A scope notes the tick count when it is constructed; Dispose, which the
 * destructor also runs, adds the elapsed ticks to the record of that name in the one JudgeState
 * behind S(). The longest Report overload derives average and variance from those sums, and the
 * map, JSON and GUI reports build on it. A scope that is still open is not yet in the figures.
 */
#include "mantle/Runtime/CodeJudge.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "engine/gui/Gui.h"
#include "engine/device/Device.h"
#include "engine/loop/Time.h"
#include "mantle/Runtime/RecycledStringBuilder.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Static/MeGUI.h"
#include "mantle/Static/Strings.h"

namespace Larkspan::Mantle {

namespace {

struct JudgeState {
    std::optional<double> s_StopwatchStart;
    HashMap<std::string, CodeJudge::Case> s_AllCases;
    std::int32_t s_OnGUILine = 0;
    engine::Vector2 s_GUIScale = engine::Vector2::one();
};

// Built on first use, so a scope opened during static initialisation finds it ready. The reset
// lambda replaces the whole state, stopwatch start included, after which ticks count from the
// beginning again.
JudgeState& S() {
    static JudgeState s;
    static engine::ResetOnTestReset reset{"Mantle.CodeJudge", [] { s = JudgeState{}; }};
    return s;
}

std::int64_t RoundHalfAway(double v) { return static_cast<std::int64_t>(v >= 0 ? v + 0.5 : v - 0.5); }

// Deviations keep their sign, so the variance can be negative; the root is taken of its magnitude,
// and -900 gives 30.
std::int64_t StdDevOf(std::int64_t variance) {
    return static_cast<std::int64_t>(std::sqrt(std::fabs(static_cast<double>(variance))) + 0.5);
}

}  // namespace

// m_StartTicks is the last member set, so moving the name in is not timed.
CodeJudge::CodeJudge(std::string identifier, std::uint32_t increment)
    : m_Identifier(std::move(identifier)), m_Increment(increment), m_StartBytes(0), m_StartTicks(GetTicks()) {}

// Empties the source's name, so its destructor records nothing and the stretch is counted once, by
// the new scope.
CodeJudge::CodeJudge(CodeJudge&& other) noexcept
    : m_Identifier(std::exchange(other.m_Identifier, {})),
      m_Increment(other.m_Increment),
      m_StartBytes(other.m_StartBytes),
      m_StartTicks(other.m_StartTicks) {}

std::int64_t CodeJudge::GetTicks() {
    auto& start = S().s_StopwatchStart;
    const double now = engine::Time::realtimeSinceStartup();
    // The first call sets the origin, so it measures zero and returns the minimum of 1.
    if (!start) start = now;
    const std::int64_t ticks = std::llround((now - *start) * 1e7);
    return ticks < 1 ? 1 : ticks;
}

std::int64_t CodeJudge::GetBytes(bool) { return 0; }

// An empty name marks a closed or moved-from scope, so a scope opened with an empty name is not
// recorded either. The elapsed time is read before the map lookup, which keeps the lookup out of
// the figure.
void CodeJudge::Dispose() {
    if (m_Identifier.empty()) return;
    const std::int64_t elapsed = GetTicks() - m_StartTicks;
    auto& cases = S().s_AllCases;
    bool found = false;
    Case& record = cases.FindRef(m_Identifier, found);
    if (found) {
        // Compares this scope with the mean of the earlier calls, so it must run before Time and
        // Count change. With Time 300, Count 3 and elapsed 160, the mean is 100, dev is -60 and
        // Deviations changes by -3600: slower scopes lower the sum, faster ones raise it. Count
        // can be 0 after Reset, hence the guard.
        const double dev = record.Count != 0 ? static_cast<double>(record.Time / record.Count - elapsed) : 0.0;
        record.Time += elapsed;
        record.Count += m_Increment;
        record.Bytes -= m_StartBytes;
        record.Deviations += dev * std::fabs(dev);
    } else {
        // The first scope of a name has no mean to differ from, so Deviations stays 0.
        Case fresh;
        fresh.Time = elapsed;
        fresh.Count = m_Increment;
        fresh.Bytes = -m_StartBytes;
        cases.Map(m_Identifier, fresh);
    }
    m_Identifier.clear();
}

bool CodeJudge::TryGetCase(std::string_view identifier, Case& out) {
    return S().s_AllCases.Find(std::string(identifier), out);
}

// Sums the increments, not the scopes: one scope opened with increment 10 counts as ten calls.
std::int64_t CodeJudge::GetCount(std::string_view identifier) {
    Case record;
    return TryGetCase(identifier, record) ? record.Count : 0;
}

void CodeJudge::Report(std::string_view identifier, TimeInterval& totalTime, std::int64_t& callCount) {
    Case record;
    const bool found = TryGetCase(identifier, record);
    totalTime = TimeInterval(found ? record.Time : 0);
    callCount = found ? record.Count : 0;
}

void CodeJudge::Report(std::string_view identifier, std::int64_t& totalTime, std::int64_t& callCount,
                       std::int64_t& bytes, std::int64_t& avgTime, std::int64_t& variance, std::int32_t& guiLine) {
    totalTime = callCount = bytes = avgTime = variance = 0;
    guiLine = -1;
    Case record;
    if (!TryGetCase(identifier, record)) return;
    totalTime = record.Time;
    callCount = record.Count;
    bytes = record.Bytes;
    guiLine = record.OnGUILine;
    double v = record.Deviations;
    // Time 460, Count 4 and Deviations -3600 give an average of 115 and a variance of -900. A
    // record just reset has Count 0 and must skip the divisions.
    if (record.Count >= 1) {
        avgTime = static_cast<std::int64_t>(static_cast<double>(record.Time) / static_cast<double>(record.Count) + 0.5);
        // Over the calls: a spread over the total time would divide by zero for scopes that took
        // no measurable time.
        v = record.Deviations / static_cast<double>(record.Count);
    } else {
        avgTime = record.Time;
    }
    variance = RoundHalfAway(v);
}

HashMap<std::string, Object> CodeJudge::Report(std::string_view identifier) {
    std::int64_t totalTime, callCount, bytes, avgTime, variance;
    std::int32_t guiLine;
    Report(identifier, totalTime, callCount, bytes, avgTime, variance, guiLine);
    HashMap<std::string, Object> out(HashMapParams(13, 0.72f, false, 101));
    out.Map("identifier", Object::Box(std::string(identifier)));
    out.Map("totalTime", Object::Box(TimeInterval(totalTime)));
    out.Map("callCount", Object::Box(callCount));
    out.Map("bytes", Object::Box(bytes));
    out.Map("avgTime", Object::Box(TimeInterval(avgTime)));
    out.Map("variance", Object::Box(TimeInterval(variance)));
    out.Map("stdev", Object::Box(TimeInterval(StdDevOf(variance))));
    out.Map("guiLine", Object::Box(guiLine));
    return out;
}

void CodeJudge::ReportJson(std::string_view identifier, std::string& json, TimeInterval::Units units,
                           std::string_view fmt) {
    std::int64_t totalTime, callCount, bytes, avgTime, variance;
    std::int32_t guiLine;
    Report(identifier, totalTime, callCount, bytes, avgTime, variance, guiLine);
    // Written after the opening brace, after each comma and before the closing brace, so one
    // string switches between the indented and the compact form.
    const std::string_view s = JsonAuthority::PrettyPrint() ? "\n  " : "";
    auto time = [&](std::int64_t ticks) { return '"' + TimeInterval(ticks).ToString(units, fmt) + '"'; };
    std::string* text = nullptr;
    RecycledStringBuilder hired(text);
    *text += '{';
    *text += s;
    auto member = [&](std::string_view name, const std::string& value, bool last = false) {
        *text += '"';
        *text += name;
        *text += "\": ";
        *text += value;
        if (!last) {
            *text += ',';
            *text += s;
        }
    };
    member("identifier", '"' + std::string(identifier) + '"');
    member("callCount", std::to_string(callCount));
    member("totalTime", time(totalTime));
    member("average", time(avgTime));
    member("variance", time(variance));
    member("stdev", time(StdDevOf(variance)));
    member("bytes", std::to_string(bytes), true);
    *text += s;
    *text += '}';
    json = *text;
}

void CodeJudge::ReportOnGUI(std::string_view identifier, TimeInterval::Units units, std::string_view fmt) {
    auto& state = S();
    std::int64_t totalTime, callCount, bytes, avgTime, variance;
    std::int32_t line;
    Report(identifier, totalTime, callCount, bytes, avgTime, variance, line);
    // Line -1 means either no record or a record not drawn yet. The lookup tells them apart:
    // without a record nothing is drawn and no line is used up.
    if (line < 0) {
        bool found = false;
        Case& record = state.s_AllCases.FindRef(std::string(identifier), found);
        if (!found) return;
        line = record.OnGUILine = state.s_OnGUILine++;
    }
    std::string* text = nullptr;
    RecycledStringBuilder hired(identifier, text);
    *text += ": count=";
    *text += std::to_string(callCount);
    *text += ", total=";
    *text += TimeInterval(totalTime).ToString(units, fmt);
    *text += ", mean=";
    *text += TimeInterval(avgTime).ToString(units, fmt);
    *text += ", stdev=";
    *text += TimeInterval(StdDevOf(variance)).ToString(units, fmt);
    *text += ", bytes=";
    *text += Strings::FormatBytesKibi(bytes, "0.# ");
    std::string& content = MeGUI::Scratch();
    content = *text;
    if (line == 0) state.s_GUIScale = MeGUI::CalcContentScale(content, &MeGUI::TextStyle(), 0.85f);
    engine::Gui::setMatrix(engine::GuiMatrix::identity());
    engine::Gui::scaleAroundPivot(state.s_GUIScale, {5, 5});
    const float width = static_cast<float>(engine::Device::screen().width);
    engine::Gui::label({5, 5 + 24.0f * static_cast<float>(line), width - 10, 22}, content, MeGUI::TextStyle());
}

// A scope open during the reset still adds its full time when it closes, including the part before
// the reset.
void CodeJudge::Reset(std::string_view identifier) {
    bool found = false;
    Case& record = S().s_AllCases.FindRef(std::string(identifier), found);
    if (!found) return;
    record.Time = record.Count = record.Bytes = 0;
    record.Deviations = 0;
}

// A scope of this name that is still open creates a fresh record when it closes.
void CodeJudge::Remove(std::string_view identifier) {
    auto& state = S();
    Case removed;
    if (!state.s_AllCases.Pop(std::string(identifier), removed)) return;
    if (removed.OnGUILine < 0) return;
    // Names are gathered first and the records changed in a second pass, so nothing is modified
    // while the map is being walked.
    std::vector<std::string> names;
    for (auto [name, record] : state.s_AllCases) names.push_back(name);
    for (const std::string& name : names) {
        bool found = false;
        state.s_AllCases.FindRef(name, found).OnGUILine = -1;
    }
    state.s_OnGUILine = 0;
}

void CodeJudge::RemoveAll() {
    auto& state = S();
    state.s_AllCases.Clear();
    state.s_OnGUILine = 0;
}

}  // namespace Larkspan::Mantle
