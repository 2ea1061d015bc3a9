// The loose JSON reader and writer against nlohmann-json and RapidJSON on the same generated text:
// records of the kind the save files and analytics logs hold (numbers, texts with escapes, lists).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>
#include <string>

#include "engine/json/Json.h"

namespace {

// Built once on first use and then shared, so every reader and writer works from the same text.
// The fixed seed repeats the values from run to run. Callers fetch it before their timed loop, so
// generation is not measured.
const std::string& corpus() {
    static const std::string text = [] {
        std::mt19937_64 rng(20240601);
        std::uniform_int_distribution<int> small(0, 100000);
        std::uniform_real_distribution<double> real(-1e6, 1e6);
        engine::ValueList logs;
        // The set mixes quotes, backslashes, control characters and multi-byte UTF-8 with plain
        // words, so both the escaping and the plain-copy paths are exercised.
        const char* words[] = {"level_start", "ad \"shown\"", "caf\xC3\xA9", "path\\to\\file", "line\nbreak",
                               "tab\there", "\xE4\xB8\xAD\xE6\x96\x87", "plain_text_value"};
        std::size_t approx = 0;
        // The loop stops on an estimate, not on the real text size: at 260 bytes a record it ends
        // after 15,385 records, the first count whose total reaches 4,000,000.
        for (int i = 0; approx < 4'000'000; ++i) {
            engine::ValueMap log;
            log.set("event", words[i % 8]);
            log.set("user_id", "u-" + std::to_string(small(rng)) + "-" + std::to_string(i));
            log.set("ts", std::int64_t{1'700'000'000'000} + i);
            log.set("score", small(rng));
            log.set("ratio", real(rng));
            log.set("fraction", static_cast<double>(small(rng)) / 1000.0);
            log.set("ok", i % 3 == 0);
            log.set("none", nullptr);
            engine::ValueList items;
            for (int k = 0; k < 5; ++k) items.emplace_back(small(rng));
            log.set("items", std::move(items));
            engine::ValueMap custom;
            // The offset of 3 makes this word differ from the record's event: record 6 has word 6
            // as its event and word 1 here.
            custom.set("mode", words[(i + 3) % 8]);
            custom.set("multiplier", 1.5 + (i % 4));
            log.set("custom", std::move(custom));
            logs.emplace_back(std::move(log));
            approx += 260;
        }
        // The text comes from the engine's own writer, so the other two libraries parse its
        // formatting and escaping, not their own.
        return engine::Json::write(engine::Value(engine::ValueMap{{"data", engine::Value(std::move(logs))}})).value();
    }();
    return text;
}

void LooseRead(benchmark::State& state) {
    const std::string& text = corpus();
    for (auto _ : state) {
        // The parsed value dies at the end of each iteration, so the time covers freeing the tree
        // as well as building it.
        auto v = engine::Json::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void LooseWrite(benchmark::State& state) {
    const std::string& text = corpus();
    // Parsed once before timing. The loop dereferences the result unconditionally, so the corpus
    // must stay text this parser accepts.
    auto v = engine::Json::parse(text);
    for (auto _ : state) {
        std::string out = engine::Json::write(*v).value();
        benchmark::DoNotOptimize(out);
    }
    // The rate is based on the corpus size, not on the length of out. All three writers here share
    // that base, so their rates compare by time alone even if they format numbers differently.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void NlohmannRead(benchmark::State& state) {
    const std::string& text = corpus();
    for (auto _ : state) {
        // ordered_json keeps members in insertion order, where the default json type would sort
        // them by key.
        auto v = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void NlohmannWrite(benchmark::State& state) {
    const std::string& text = corpus();
    auto v = nlohmann::ordered_json::parse(text);
    for (auto _ : state) {
        std::string out = v.dump();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void RapidRead(benchmark::State& state) {
    const std::string& text = corpus();
    for (auto _ : state) {
        rapidjson::Document d;
        // This form of Parse copies what it needs and leaves the text unchanged, so the shared
        // corpus can be read again in the next iteration.
        d.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(d.HasParseError());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void RapidWrite(benchmark::State& state) {
    const std::string& text = corpus();
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    for (auto _ : state) {
        // A new buffer each time makes its growth part of the cost, as it is for the writers that
        // return a fresh string.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        d.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

// Benchmarks run in the order they are registered, which puts the three readers next to each other
// in the output, then the three writers.
BENCHMARK(LooseRead)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannRead)->Unit(benchmark::kMillisecond);
BENCHMARK(RapidRead)->Unit(benchmark::kMillisecond);
BENCHMARK(LooseWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(RapidWrite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
