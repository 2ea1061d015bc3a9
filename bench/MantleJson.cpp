// The core library's JSON dialect against nlohmann-json and RapidJSON: reading and writing a
// generated corpus of a few megabytes (records of texts, integers, doubles, flags and lists).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>
#include <string>

#include "Ratios.h"
#include "engine/log/Log.h"
#include "mantle/Static/MiniJson.h"

namespace {

using Larkspan::Mantle::JsonValue;
using Larkspan::Mantle::MiniJson;

// Analytics-like logs: flat records with a few nested lists and objects.
const std::string& Corpus() {
    // The text is generated on first call and kept for the whole run, so all six benchmarks start
    // from the same bytes, and the fixed seed repeats them between runs.
    static const std::string s_Text = [] {
        std::mt19937 rng(1234);
        std::uniform_int_distribution<int> small(0, 1000);
        std::uniform_real_distribution<double> real(-1e6, 1e6);
        const char* words[] = {"level_complete", "ad_shown", "session_start", "gem_spent", "skin_unlocked",
                               "Grüße", "日本語", "tab\there", "quote\"d", "path/to/thing"};
        // The default json type stores object members sorted by key, so the text lists each
        // record's fields alphabetically and not in the order they are set below.
        nlohmann::json logs = nlohmann::json::array();
        for (int i = 0; i < 12000; ++i) {
            nlohmann::json log;
            // The modulus must match the number of words, or the index would leave the array or
            // miss some entries.
            log["event"] = words[small(rng) % 10];
            log["id"] = i;
            // Timestamps are one second apart in milliseconds, so record 2 gets 1600000002000. The
            // LL suffixes keep the sum in 64 bits.
            log["ts"] = 1600000000000LL + i * 1000LL;
            log["value"] = real(rng);
            // Dividing by 7 gives mostly fractions with no short decimal form, which makes the
            // number code handle many digits; a draw of 3 gives 0.428571...
            log["ratio"] = small(rng) / 7.0;
            log["ok"] = (i % 3) == 0;
            // The largest product is 7,919,000, well within int. The 'u' put in front makes the
            // value clearly a text: a draw of 3 gives "u23757".
            std::string user = std::to_string(small(rng) * 7919);
            user.insert(user.begin(), 'u');
            log["user"] = user;
            log["tags"] = nlohmann::json::array({words[i % 10], small(rng), real(rng) / 1000.0});
            // A braced list made up only of pairs that start with a text becomes an object, so
            // this is a nested record with three members and not a list of lists.
            log["device"] = {{"model", "Pixel 4a"}, {"ram", 5800 + small(rng)}, {"os", "Android OS 11 / API-30"}};
            logs.push_back(std::move(log));
        }
        return nlohmann::json({{"data", logs}}).dump();
    }();
    return s_Text;
}

void Mantle_Read(benchmark::State& state) {
    // Switches off console echo before any parsing, so that log output to the console cannot add
    // to the timings. The setting is not restored here and stays in force for the benchmarks that
    // follow.
    engine::Log::setConsoleEcho(false);
    const std::string& text = Corpus();
    for (auto _ : state) {
        // The tree is destroyed at the end of each iteration, so teardown is timed along with
        // parsing, as in the other two readers.
        JsonValue tree = MiniJson::Deserialize(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Nlohmann_Read(benchmark::State& state) {
    const std::string& text = Corpus();
    for (auto _ : state) {
        nlohmann::json tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void RapidJson_Read(benchmark::State& state) {
    const std::string& text = Corpus();
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Mantle_Write(benchmark::State& state) {
    // Parsing happens once before the loop, leaving only serialization in the timed part.
    JsonValue tree = MiniJson::Deserialize(Corpus());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = MiniJson::Serialize(tree, false);
        // The tree does not change, so each pass writes the same length and keeping the last one
        // is enough.
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    // The writers here are rated by the bytes they produce themselves, not by the corpus size, so
    // a library with longer output is credited for the extra bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void Nlohmann_Write(benchmark::State& state) {
    nlohmann::json tree = nlohmann::json::parse(Corpus());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = tree.dump();
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void RapidJson_Write(benchmark::State& state) {
    rapidjson::Document doc;
    // Both calls return the same static string, so the pointer and the length belong together.
    doc.Parse(Corpus().c_str(), Corpus().size());
    std::size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        // GetSize counts the JSON bytes without a terminator, which matches the out.size() used by
        // the other writers.
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(Mantle_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(Nlohmann_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(RapidJson_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(Mantle_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(Nlohmann_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(RapidJson_Write)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Each row gives a heading, our benchmark's name and the names to compare it with. The
    // registrations above set no names of their own, so these texts must equal the function names,
    // and renaming a function means changing it here too.
    return bench::RunWithRatios(argc, argv,
                                {{"read", "Mantle_Read", {"Nlohmann_Read", "RapidJson_Read"}},
                                 {"write", "Mantle_Write", {"Nlohmann_Write", "RapidJson_Write"}}});
}
