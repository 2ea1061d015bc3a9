// The analytics client's log path: 10,000 events through the event builder, the log schema and
// the queue into batch bodies of seven, as the client posts them; and the JSON dialect's writer
// beside nlohmann-json writing the same 10,000 logs as the same batch bodies.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "Ratios.h"
#include "analytics/vireo/EventBuilder.h"
#include "analytics/vireo/InternalPools.h"
#include "analytics/vireo/LogQueue.h"
#include "analytics/vireo/Schema.h"
#include "engine/log/Log.h"
#include "mantle/Static/JsonAuthority.h"

namespace {

using namespace Larkspan::Vireo;

// 10,000 is not a multiple of 7. It gives 1,428 full batches (9,996 logs) and 4 logs over, and the
// benchmarks below treat that remainder differently.
constexpr int kEvents = 10000;
constexpr std::size_t kBatch = 7;

// The static initialiser runs its body once per process, however many benchmarks call this. Each
// path that makes logs calls it first, so a run filtered down to a single benchmark still has the
// base log and the dimensions in place.
void Setup() {
    static bool s_Done = [] {
        engine::Log::setConsoleEcho(false);
        Schema::InitBaseLog(false);
        Schema::Dimensions().Set("flight_number", JsonValue(12));
        Schema::Dimensions().Set("game_count", JsonValue(340));
        return true;
    }();
    (void)s_Done;
}

// One event as the game logs it: a name and a handful of attributes, one computed.
MapPtr MakeLog(int i) {
    // The values vary with i so that the logs differ, yet repeat on each run. For i = 41: level
    // 41, score 41000, "lose" (41 % 3 is 2) and 13.5 seconds. The score is multiplied in 64 bits.
    EventBuilder builder = EventBuilder("level_complete")
                               .Attribute("level", JsonValue(i % 250))
                               .Attribute("score", JsonValue(int64_t{1000} * i))
                               .Attribute("result", JsonValue(i % 3 == 0 ? "win" : "lose"))
                               .Attribute("time_sec", JsonValue(12.5 + i % 40))
                               .Attribute("fps", Getter([] { return JsonValue(59.94f); }));
    // The second argument runs from 1 to 10,000, one above the index.
    MapPtr log = Schema::MakeEvent(builder, i + 1);
    // Must follow MakeEvent, which still needs the builder and its attributes.
    InternalPools::MaybeReturn(builder.Attributes);
    return log;
}

// The same logs, kept, for the writers.
const std::vector<Dict>& Logs() {
    // Built on first use and kept for the life of the process, so both writers work from the same
    // logs and neither times their making. These logs are not handed back to the pool, unlike
    // those of the event benchmark.
    static const std::vector<Dict> s_Logs = [] {
        Setup();
        std::vector<Dict> logs;
        for (int i = 0; i < kEvents; ++i) logs.push_back(MakeLog(i));
        return logs;
    }();
    return s_Logs;
}

// Copies a value tree recursively. Objects go in by key, so a repeated key would keep its last
// value.
nlohmann::json ToNlohmann(const JsonValue& v) {
    switch (v.kind()) {
        case JsonValue::Kind::Bool: return v.AsBool();
        case JsonValue::Kind::Int: return v.AsInt();
        case JsonValue::Kind::Double: return v.AsDouble();
        case JsonValue::Kind::String: return v.AsString();
        case JsonValue::Kind::Object: {
            nlohmann::json o = nlohmann::json::object();
            v.AsObject()->Each([&](const std::string& k, const JsonValue& m) { o[k] = ToNlohmann(m); });
            return o;
        }
        case JsonValue::Kind::Array: {
            nlohmann::json a = nlohmann::json::array();
            for (const JsonValue& e : *v.AsArray()) a.push_back(ToNlohmann(e));
            return a;
        }
        // Kinds without a case above become JSON null.
        default: return nullptr;
    }
}

void Vireo_EventsToBatchBodies(benchmark::State& state) {
    Setup();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new queue for each iteration, so the remainder of the previous one cannot shift the
        // batch boundaries. Its construction is part of the measured time.
        LogQueue queue("/nonexistent/vireo-bench");
        std::vector<Dict> sent;
        // Reset here so that after the loop it holds the bytes of one iteration, which are then
        // multiplied by the iteration count.
        bytes = 0;
        for (int i = 0; i < kEvents; ++i) {
            queue.Receive(MakeLog(i));
            // Only full batches are written. The last 4 logs of an iteration stay in the queue and
            // are not counted in the bytes.
            if (queue.Logs().size() == kBatch) {
                std::string body = LogQueue::WriteBody(queue.Logs());
                bytes += body.size();
                benchmark::DoNotOptimize(body);
                // An upload succeeded: the logs go back to the pool, as the queue does.
                sent = queue.Logs();
                // The copy above has to come first: ReturnChildren needs the logs after the queue
                // has let go of them.
                queue.Drop();
                InternalPools::ReturnChildren(sent);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void Vireo_WriteBatchBodies(benchmark::State& state) {
    std::vector<std::vector<Dict>> batches;
    const std::vector<Dict>& logs = Logs();
    // Cut up before timing starts. The min keeps the last range inside the vector: it starts at
    // 9,996 and ends at 10,000, so here the 4 remaining logs are written too.
    for (std::size_t i = 0; i < logs.size(); i += kBatch)
        batches.emplace_back(logs.begin() + static_cast<std::ptrdiff_t>(i),
                             logs.begin() + static_cast<std::ptrdiff_t>(std::min(logs.size(), i + kBatch)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::vector<Dict>& batch : batches) {
            std::string body = LogQueue::WriteBody(batch);
            bytes += body.size();
            benchmark::DoNotOptimize(body);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void Nlohmann_WriteBatchBodies(benchmark::State& state) {
    // The same batch objects, built beforehand: only the writing is measured, as on the other side.
    std::vector<nlohmann::json> bodies;
    const std::vector<Dict>& logs = Logs();
    for (std::size_t i = 0; i < logs.size(); i += kBatch) {
        const std::size_t end = std::min(logs.size(), i + kBatch);
        // A batch of one is the bare log, without the "data" wrapper. With 7 per batch this needs
        // a remainder of 1, as 9,997 logs would give.
        if (end - i == 1) {
            bodies.push_back(ToNlohmann(JsonValue(logs[i])));
            continue;
        }
        // nlohmann reads a list of pairs that start with a string as an object, so this is an
        // object with one key and not a nested array.
        nlohmann::json wrapper = {{"data", nlohmann::json::array()}};
        for (std::size_t j = i; j < end; ++j) wrapper["data"].push_back(ToNlohmann(JsonValue(logs[j])));
        bodies.push_back(std::move(wrapper));
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const nlohmann::json& body : bodies) {
            // Without arguments dump writes compact text, with no indentation to inflate the byte
            // count.
            std::string text = body.dump();
            bytes += text.size();
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(Vireo_EventsToBatchBodies)->Unit(benchmark::kMillisecond);
BENCHMARK(Vireo_WriteBatchBodies)->Unit(benchmark::kMillisecond);
BENCHMARK(Nlohmann_WriteBatchBodies)->Unit(benchmark::kMillisecond);

}  // namespace

// The rows refer to benchmarks by their registered names, which are the function names as text.
// Renaming a function means changing its string here as well.
int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"write bodies", "Vireo_WriteBatchBodies", {"Nlohmann_WriteBatchBodies"}},
                                 {"10k events", "Vireo_EventsToBatchBodies", {}, kEvents, 20e-6}});
}
