#include "mantle/Runtime/HashMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>

using namespace Larkspan::Mantle;

namespace {

// A small deterministic generator, so a failing sequence can be replayed from its seed.
struct SplitMix {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
};

// Few distinct hash values, so paths collide, cross and pass removed slots all the time.
class CrowdedComparator : public Comparator<int32_t> {
public:
    int32_t GetHashCode(const int32_t& obj) const override { return obj % 13; }
};
const CrowdedComparator kCrowded;

template <class K>
void expectSame(HashMap<K, int32_t>& map, const std::unordered_map<K, int32_t>& model, uint64_t seed, int step) {
    ASSERT_EQ(map.Count(), static_cast<int32_t>(model.size())) << "seed " << seed << " step " << step;
    for (const auto& [k, v] : model) {
        int32_t got = -1;
        ASSERT_TRUE(map.Find(k, got)) << "seed " << seed << " step " << step;
        ASSERT_EQ(got, v) << "seed " << seed << " step " << step;
    }
    int32_t walked = 0;
    for (auto [k, v] : map) {
        auto it = model.find(k);
        ASSERT_NE(it, model.end()) << "seed " << seed << " step " << step;
        ASSERT_EQ(it->second, v);
        ++walked;
    }
    ASSERT_EQ(walked, map.Count());
}

template <class K, class MakeKey>
void runModel(uint64_t seed, int steps, uint32_t keySpace, const IComparator<K>* cmp, MakeKey makeKey) {
    SplitMix rng{seed};
    HashMap<K, int32_t> map;
    map.KeyComparator(cmp);
    std::unordered_map<K, int32_t> model;
    for (int step = 0; step < steps; ++step) {
        const K key = makeKey(1 + rng.below(keySpace));
        const auto value = static_cast<int32_t>(rng.below(1000));
        switch (rng.below(12)) {
            case 0:
            case 1:
            case 2: {
                const bool added = map.Map(key, value);
                EXPECT_EQ(added, model.emplace(key, value).second);
                break;
            }
            case 3:
            case 4:
                map.Set(key, value);
                model[key] = value;
                break;
            case 5:
            case 6: {
                const bool removed = map.Unmap(key);
                EXPECT_EQ(removed, model.erase(key) == 1);
                break;
            }
            case 7: {
                const bool had = model.count(key) == 1;
                EXPECT_EQ(map.Remap(key, value), had);
                if (had) model[key] = value;
                break;
            }
            case 8: {  // walk and remove a random share of entries
                auto e = map.GetEnumerator();
                while (e.MoveNext()) {
                    if (rng.below(4) == 0) {
                        model.erase(e.CurrentKey());
                        e.UnmapCurrent();
                    }
                }
                break;
            }
            case 9:
                if (rng.below(20) == 0) {
                    map.Clear();
                    model.clear();
                } else if (rng.below(3) == 0) {
                    map.TrimExcess();
                } else {
                    map.Rehash();
                }
                break;
            case 10: {
                HashMap<K, int32_t> other;
                other.KeyComparator(cmp);
                for (int i = 0; i < 5; ++i) other.Set(makeKey(1 + rng.below(keySpace)), static_cast<int32_t>(i));
                if (rng.below(2) == 0) {
                    map.Union(other, true);
                    for (auto [k, v] : other) model[k] = v;
                } else {
                    map.SymmetricExcept(other);
                    for (auto [k, v] : other) {
                        if (!model.erase(k)) model.emplace(k, v);
                    }
                }
                break;
            }
            default: {
                int32_t got = -1;
                auto it = model.find(key);
                EXPECT_EQ(map.Find(key, got), it != model.end());
                if (it != model.end()) {
                    EXPECT_EQ(got, it->second);
                }
                break;
            }
        }
        expectSame(map, model, seed, step);
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace

TEST(HashMapModel, RandomSequencesMatchUnorderedMap) {
    for (uint64_t seed : {1ull, 2ull, 3ull, 42ull}) {
        runModel<int32_t>(seed, 3000, 300, nullptr, [](uint32_t k) { return static_cast<int32_t>(k); });
    }
}

TEST(HashMapModel, CrowdedHashesMatchUnorderedMap) {
    for (uint64_t seed : {7ull, 8ull}) {
        runModel<int32_t>(seed, 2000, 60, &kCrowded, [](uint32_t k) { return static_cast<int32_t>(k); });
    }
}

TEST(HashMapModel, TextKeysMatchUnorderedMap) {
    runModel<std::string>(11, 2000, 200, nullptr, [](uint32_t k) { return "key-" + std::to_string(k); });
}
