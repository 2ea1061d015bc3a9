// Insert, successful find, failed find and erase on the core library's HashMap against
// std::unordered_map and absl::flat_hash_map, for 64-bit keys and short text keys.

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Ratios.h"
#include "mantle/Runtime/HashMap.h"

using Larkspan::Mantle::HashMap;

namespace {

constexpr size_t kIntKeys = 1000000;
constexpr size_t kTextKeys = 100000;

// Advances the caller's state through the reference and returns a mixed copy of it, so repeated
// calls walk one sequence that depends only on the starting seed. That makes the keys and the
// shuffle the same on every run.
uint64_t splitmix(uint64_t& s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Present keys, the same keys in another order for the lookups (so no map gains from
// lookups that follow its allocation order), and as many keys that are never inserted.
// Zero is never a key (it is None).
template <class K>
struct Keys {
    std::vector<K> present, shuffled, absent;
};

template <class K>
void shuffleInto(Keys<K>& k, uint64_t seed) {
    k.shuffled = k.present;
    // A Fisher-Yates shuffle from the back: with three keys, slot 2 swaps with one of slots 0 to
    // 2, then slot 1 with one of slots 0 to 1. Stopping at i > 1 also leaves an empty or
    // single-key list alone, with no unsigned wrap in i - 1. The seed is a by-value copy, so the
    // caller's is not advanced.
    for (size_t i = k.shuffled.size(); i > 1; --i) std::swap(k.shuffled[i - 1], k.shuffled[splitmix(seed) % i]);
}

const Keys<int64_t>& intKeys() {
    // Built on the first call and shared afterwards, so every container sees identical keys. The
    // benchmarks fetch the keys before their timed loop, which keeps this work out of the results.
    static const Keys<int64_t> keys = [] {
        Keys<int64_t> k;
        uint64_t s = 12345;
        // Setting the lowest bit makes every present key odd, and therefore never zero.
        for (size_t i = 0; i < kIntKeys; ++i) k.present.push_back(static_cast<int64_t>(splitmix(s) | 1));
        // Clearing the lowest bit and setting the next one makes every absent key even and
        // nonzero, so it cannot equal a present key. A raw value of 5 becomes 4 and then 6. Two
        // raw values may give the same absent key (7 also gives 6), which does no harm since these
        // are only looked up.
        for (size_t i = 0; i < kIntKeys; ++i) k.absent.push_back(static_cast<int64_t>(splitmix(s) & ~uint64_t{1}) | 2);
        shuffleInto(k, 99);
        return k;
    }();
    return keys;
}

const Keys<std::string>& textKeys() {
    static const Keys<std::string> keys = [] {
        Keys<std::string> k;
        uint64_t s = 777;
        // The tag is the first character, so 'm' keys can never match 'k' keys whatever digits
        // follow. With up to 8 random digits and up to 5 index digits, a key is at most 15
        // characters long.
        auto make = [&](char tag, size_t i) {
            std::string key;
            key.reserve(24);
            key.push_back(tag);
            key.push_back('_');
            key.append(std::to_string(splitmix(s) % 100000000));
            key.append(std::to_string(i));
            return key;
        };
        for (size_t i = 0; i < kTextKeys; ++i) k.present.push_back(make('k', i));
        for (size_t i = 0; i < kTextKeys; ++i) k.absent.push_back(make('m', i));
        shuffleInto(k, 98);
        return k;
    }();
    return keys;
}

// One adapter per container so the four measurements are written once.
template <class K>
struct OurMap {
    HashMap<K, int64_t> m;
    void insert(const K& k, int64_t v) { m.Map(k, v); }
    bool find(const K& k) {
        int64_t v;
        // The value written to v is dropped and only hit or miss is returned, to match the other
        // adapters. v starts uninitialised, so it must not be read after a miss.
        return m.Find(k, v);
    }
    bool erase(const K& k) { return m.Unmap(k); }
};
template <class K>
struct StdMap {
    std::unordered_map<K, int64_t> m;
    // emplace leaves an existing entry untouched when the key is already there, so a repeated key
    // would keep its first value.
    void insert(const K& k, int64_t v) { m.emplace(k, v); }
    bool find(const K& k) { return m.find(k) != m.end(); }
    bool erase(const K& k) { return m.erase(k) != 0; }
};
template <class K>
struct AbslMap {
    absl::flat_hash_map<K, int64_t> m;
    void insert(const K& k, int64_t v) { m.emplace(k, v); }
    bool find(const K& k) { return m.find(k) != m.end(); }
    bool erase(const K& k) { return m.erase(k) != 0; }
};

template <class K>
const Keys<K>& keysFor() {
    // The branch is chosen at compile time because the two functions return different types. A key
    // type other than these two would reach textKeys and fail to compile.
    if constexpr (std::is_same_v<K, int64_t>) return intKeys();
    else return textKeys();
}

template <class Map, class K>
void BM_Insert(benchmark::State& state) {
    const auto& keys = keysFor<K>();
    for (auto _ : state) {
        // Each iteration starts from an empty map with no space reserved, so the time includes
        // growing the table, and also destroying it at the end of the body.
        Map map;
        for (size_t i = 0; i < keys.present.size(); ++i) map.insert(keys.present[i], static_cast<int64_t>(i));
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.present.size()));
}

template <class Map, class K>
void BM_FindHit(benchmark::State& state) {
    const auto& keys = keysFor<K>();
    Map map;
    // The map is filled once, outside the timed loop, because lookups leave its contents as they
    // are.
    for (size_t i = 0; i < keys.present.size(); ++i) map.insert(keys.present[i], static_cast<int64_t>(i));
    for (auto _ : state) {
        size_t hits = 0;
        // Each find adds 0 or 1, and the sum is handed to DoNotOptimize below so the compiler
        // cannot drop the lookups as unused.
        for (const auto& k : keys.shuffled) hits += map.find(k);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.present.size()));
}

template <class Map, class K>
void BM_FindMiss(benchmark::State& state) {
    const auto& keys = keysFor<K>();
    Map map;
    for (size_t i = 0; i < keys.present.size(); ++i) map.insert(keys.present[i], static_cast<int64_t>(i));
    for (auto _ : state) {
        size_t hits = 0;
        for (const auto& k : keys.absent) hits += map.find(k);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.absent.size()));
}

template <class Map, class K>
void BM_Erase(benchmark::State& state) {
    const auto& keys = keysFor<K>();
    for (auto _ : state) {
        // Erasing uses the map up, so every iteration needs a freshly filled one. The clock is
        // stopped while it is built so that only the erases count.
        state.PauseTiming();
        Map map;
        for (size_t i = 0; i < keys.present.size(); ++i) map.insert(keys.present[i], static_cast<int64_t>(i));
        state.ResumeTiming();
        size_t erased = 0;
        for (const auto& k : keys.shuffled) erased += map.erase(k);
        benchmark::DoNotOptimize(erased);
        // Moving the map into a short-lived local frees what storage it still holds while the
        // clock is stopped. Left to the end of the body, that would happen after ResumeTiming and
        // be charged to the erases.
        state.PauseTiming();
        { Map gone = std::move(map); }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.present.size()));
}

}  // namespace

// Registers one operation for both key types and all three containers. Op is pasted into the
// function name and turned into text for the label, so Insert gives BM_Insert and
// "Int64/Insert/HashMap". main builds the same labels by hand, so a change to the pattern here
// must be made there too.
#define LS_ALL(Op)                                                                                     \
    BENCHMARK(BM_##Op<OurMap<int64_t>, int64_t>)->Name("Int64/" #Op "/HashMap")->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_##Op<StdMap<int64_t>, int64_t>)->Name("Int64/" #Op "/std_unordered_map")->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_##Op<AbslMap<int64_t>, int64_t>)->Name("Int64/" #Op "/absl_flat_hash_map")->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_##Op<OurMap<std::string>, std::string>)->Name("Text/" #Op "/HashMap")->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_##Op<StdMap<std::string>, std::string>)->Name("Text/" #Op "/std_unordered_map")->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_##Op<AbslMap<std::string>, std::string>)->Name("Text/" #Op "/absl_flat_hash_map")->Unit(benchmark::kMillisecond);

LS_ALL(Insert)
LS_ALL(FindHit)
LS_ALL(FindMiss)
LS_ALL(Erase)

int main(int argc, char** argv) {
    // Each row pairs a heading with the name of our benchmark and the names it is compared with:
    // "Int64 Insert" goes with "Int64/Insert/HashMap" and the std and absl entries of that group.
    // The words in both loops must match those given to LS_ALL.
    std::vector<bench::RatioRow> rows;
    for (const char* keys : {"Int64", "Text"}) {
        for (const char* op : {"Insert", "FindHit", "FindMiss", "Erase"}) {
            const std::string group = std::string(keys) + "/" + op + "/";
            rows.push_back({std::string(keys) + " " + op, group + "HashMap",
                            {group + "std_unordered_map", group + "absl_flat_hash_map"}});
        }
    }
    return bench::RunWithRatios(argc, argv, std::move(rows));
}
