/*
 * Applies long random sequences of operations to the hash map and to a std::unordered_map, and
 * demands the same answers and the same contents after each step. A seeded generator picks the
 * keys, values and operations, so a seed fixes the whole sequence, and an added or dropped draw
 * changes what follows it. One shared loop does the work. The tests vary the key type, the
 * comparator, the number of possible keys and whether the map has a fixed capacity.
 */
#include "mantle/Runtime/HashMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace Larkspan::Mantle;

namespace {

// A small deterministic generator, so a failing sequence can be replayed from its seed.
struct SplitMix {
    uint64_t s;
    // The state moves on by a fixed step and the result is mixed from a copy of it, so equal seeds
    // give equal sequences. The arithmetic relies on unsigned overflow wrapping around.
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, and n must not be 0.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
};

// Few distinct hash values, so paths collide, cross and pass removed slots all the time.
class CrowdedComparator : public Comparator<int32_t> {
public:
    // Keys here start at 1, so the hash lies between 0 and 12, and keys 1, 14 and 27 all get 1.
    // Equality is inherited unchanged, so they remain different keys.
    int32_t GetHashCode(const int32_t& obj) const override { return obj % 13; }
};
// Maps are handed a pointer to this object, so it lives at namespace scope and outlasts them.
const CrowdedComparator kCrowded;

// Compares in both directions: each model entry must be found with its value, and each walked
// entry must exist in the model. The final count rules out an entry walked twice. A failed ASSERT
// leaves only this function, so the caller has to look for failures itself.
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

// A fixed-capacity map (fixedCapacity > 0) refuses insertions at its load limit, while merges
// fill it up to its last free slot; the model mirrors both. Merges visit the other map in its
// enumeration order, so the model walks it in that order too.
template <class K, class MakeKey>
void runModel(uint64_t seed, int steps, uint32_t keySpace, const IComparator<K>* cmp, MakeKey makeKey,
              int32_t fixedCapacity = 0) {
    using Map = HashMap<K, int32_t>;
    SplitMix rng{seed};
    Map map = fixedCapacity > 0 ? Map::FixedCapacity(fixedCapacity) : Map();
    map.KeyComparator(cmp);
    const bool fixed = map.IsFixedSize();
    // A fixed map must keep this number of slots through all operations, rebuilds included, so it
    // is compared again after each step.
    const int32_t fixedSlots = map.SlotCount();
    std::unordered_map<K, int32_t> model;
    // The answer depends on the current Count, so the cases below store it before they call the
    // operation that may change it.
    auto takesInsertion = [&] { return !fixed || map.Count() < map.Capacity(); };
    auto modelTakesMerge = [&] { return !fixed || static_cast<int32_t>(model.size()) < fixedSlots; };
    // Keys run from 1 to keySpace, which leaves keySpace + 1 free as a key that the random draws
    // cannot produce.
    auto randomKey = [&] { return makeKey(1 + rng.below(keySpace)); };
    for (int step = 0; step < steps; ++step) {
        const K key = randomKey();
        const auto value = static_cast<int32_t>(rng.below(1000));
        const int32_t version = map.Version();
        // The draws run from 0 to 13. Plain insertion takes three of them, so that the map tends
        // to fill, and 13 reaches the default case with the lookups.
        switch (rng.below(14)) {
            case 0:
            case 1:
            case 2: {
                const bool room = takesInsertion();
                const bool added = map.Map(key, value);
                // Without room the emplace is skipped and the model stays as it was. With room it
                // refuses a present key, just as Map does.
                EXPECT_EQ(added, room && model.emplace(key, value).second);
                break;
            }
            case 3: {  // the indexer's set: one change, or none on a full fixed map
                const bool room = takesInsertion();
                map.Set(key, value);
                if (room) model[key] = value;
                EXPECT_EQ(map.Version(), version + (room ? 1 : 0));
                break;
            }
            case 4: {
                const bool room = takesInsertion();
                // Room alone decides the answer: on a full fixed map even replacing the value of a
                // present key is refused.
                EXPECT_EQ(map.OverMap(key, value), room);
                if (room) model[key] = value;
                break;
            }
            case 5: {
                const bool removed = map.Unmap(key);
                EXPECT_EQ(removed, model.erase(key) == 1);
                break;
            }
            case 6: {
                int32_t old = -1;
                auto it = model.find(key);
                EXPECT_EQ(map.Pop(key, old), it != model.end());
                // old starts at -1, so a miss has to write the default 0 and may not leave the
                // variable alone.
                EXPECT_EQ(old, it != model.end() ? it->second : 0);
                if (it != model.end()) model.erase(it);
                break;
            }
            case 7: {
                const bool had = model.count(key) == 1;
                // Remap needs a present key but no room, so it works on a full fixed map as well.
                EXPECT_EQ(map.Remap(key, value), had);
                if (had) model[key] = value;
                break;
            }
            case 8: {  // walk and remove a random share of entries
                // The removals stay pending until e is destroyed at the end of this block, which
                // comes before the comparison that checks Count.
                auto e = map.GetEnumerator();
                while (e.MoveNext()) {
                    if (rng.below(4) == 0) {
                        model.erase(e.CurrentKey());
                        e.UnmapCurrent();
                    }
                }
                break;
            }
            case 9: {
                const int32_t slots = map.SlotCount();
                const bool hadEntries = !model.empty();
                // Of 20 draws, 0 clears, 1 to 7 trim and 8 to 19 rehash. Clearing is rare so that
                // the map is not emptied all the time.
                const uint32_t what = rng.below(20);
                if (what == 0) {
                    EXPECT_EQ(map.Clear(), hadEntries);
                    model.clear();
                } else if (what < 8) {
                    map.TrimExcess();
                    // A merge may fill a fixed map past its limit; a growable one fits its entries.
                    if (!fixed) {
                        EXPECT_GE(map.Capacity(), map.Count());
                    }
                } else {
                    map.Rehash();
                    EXPECT_EQ(map.SlotCount(), slots);
                }
                // Only a clear of a non-empty map counts as a change; rebuilds do not.
                EXPECT_EQ(map.Version(), version + (what == 0 && hadEntries ? 1 : 0));
                break;
            }
            case 10: {  // the map algebra, each answering its number of changes
                Map other;
                other.KeyComparator(cmp);
                // Random keys may repeat and Set replaces, so other holds between one and five
                // entries.
                for (int i = 0; i < 5; ++i) other.Set(randomKey(), static_cast<int32_t>(i));
                const bool overwrite = rng.below(2) == 0;
                int32_t changes = 0;
                int32_t answered = 0;
                switch (rng.below(4)) {
                    case 0:
                        for (auto [k, v] : other) {
                            const bool present = model.count(k) == 1;
                            // This is the condition for skipping: a present key is passed over
                            // without overwrite, an absent one when no slot is free. An overwrite
                            // counts as a change even if the value was the same.
                            if (present ? !overwrite : !modelTakesMerge()) continue;
                            model[k] = v;
                            ++changes;
                        }
                        answered = map.Union(other, overwrite);
                        break;
                    case 1:
                        for (auto [k, v] : other) {
                            // Erasing a shared key frees a slot, which a later key in the same
                            // walk may then take.
                            if (model.erase(k) == 0) {
                                if (!modelTakesMerge()) continue;
                                model.emplace(k, v);
                            }
                            ++changes;
                        }
                        answered = map.SymmetricExcept(other);
                        break;
                    case 2:
                        for (auto it = model.begin(); it != model.end();) {
                            int32_t theirs = 0;
                            if (!other.Find(it->first, theirs)) {
                                // erase returns the next position, so the iterator is advanced
                                // separately only for entries that stay.
                                it = model.erase(it);
                                ++changes;
                                continue;
                            }
                            if (overwrite) {
                                it->second = theirs;
                                ++changes;
                            }
                            ++it;
                        }
                        answered = map.Intersect(other, overwrite);
                        break;
                    default:
                        for (auto [k, v] : other) changes += static_cast<int32_t>(model.erase(k));
                        answered = map.Except(other);
                        break;
                }
                EXPECT_EQ(answered, changes) << "seed " << seed << " step " << step;
                break;
            }
            case 11: {  // MapAll adds the absent keys, or nothing when a fixed map cannot take them all
                std::vector<K> keys;
                std::vector<int32_t> values;
                const uint32_t n = 1 + rng.below(6);
                // There may be fewer values than keys, down to none; the keys beyond the last
                // value are stored with 0.
                const uint32_t valueCount = rng.below(n + 1);
                for (uint32_t i = 0; i < n; ++i) keys.push_back(randomKey());
                for (uint32_t i = 0; i < valueCount; ++i) values.push_back(static_cast<int32_t>(100 + i));
                const bool withValues = rng.below(4) != 0;
                int32_t expected = 0;
                // The limit counts all n keys passed in, even those already present or repeated.
                // With 10 entries and a capacity of 12, three keys are refused as a whole,
                // whatever they are.
                if (!fixed || map.Count() + static_cast<int32_t>(n) <= map.Capacity()) {
                    for (uint32_t i = 0; i < n; ++i)
                        expected += model.emplace(keys[i], withValues && i < valueCount ? values[i] : 0).second;
                }
                // A null pointer means no values at all, and the new keys then get 0, the same as
                // with an empty list.
                const int32_t added =
                    withValues ? map.MapAll(keys, values) : map.MapAll(keys, static_cast<const std::vector<int32_t>*>(nullptr));
                EXPECT_EQ(added, expected) << "seed " << seed << " step " << step;
                break;
            }
            case 12: {  // copies hold the same entries, keep the key comparator and go on apart
                Map copy(map);
                EXPECT_EQ(copy.KeyComparator(), map.KeyComparator());
                expectSame(copy, model, seed, step);
                // This key cannot occur in the model, so if the copy shared its storage with map,
                // the comparison after the step would find the extra entry.
                copy.Set(makeKey(keySpace + 1), -1);
                if (!fixed && rng.below(2) == 0) {
                    // The extra key has to go before the copy is assigned back, or map would hold
                    // an entry the model lacks.
                    copy.Unmap(makeKey(keySpace + 1));
                    if (rng.below(2) == 0) map = copy;
                    else map = std::move(copy);
                }
                break;
            }
            default: {
                int32_t got = -1;
                auto it = model.find(key);
                EXPECT_EQ(map.Find(key, got), it != model.end());
                EXPECT_EQ(map.ContainsKey(key), it != model.end());
                EXPECT_EQ(map[key], it != model.end() ? it->second : 0);  // the indexer's get
                if (it != model.end()) {
                    EXPECT_EQ(got, it->second);
                }
                break;
            }
        }
        expectSame(map, model, seed, step);
        if (fixed) {
            ASSERT_EQ(map.SlotCount(), fixedSlots) << "seed " << seed << " step " << step;
        }
        // Stops at the first difference, because later steps on a diverged map would add nothing
        // but follow-up failures.
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace

TEST(HashMapModel, RandomSequencesMatchUnorderedMap) {
    for (uint64_t seed : {1ull, 2ull, 3ull, 42ull}) {
        // 3000 steps on 300 possible keys repeat keys often, so present and absent ones both turn
        // up in each kind of operation.
        runModel<int32_t>(seed, 3000, 300, nullptr, [](uint32_t k) { return static_cast<int32_t>(k); });
    }
}

TEST(HashMapModel, CrowdedHashesMatchUnorderedMap) {
    for (uint64_t seed : {7ull, 8ull}) {
        // 60 keys share 13 hash values, which puts four or five keys on each.
        runModel<int32_t>(seed, 2000, 60, &kCrowded, [](uint32_t k) { return static_cast<int32_t>(k); });
    }
}

TEST(HashMapModel, TextKeysMatchUnorderedMap) {
    // The strings run from key-1 to key-200, and key-201 serves as the extra key for the copies.
    runModel<std::string>(11, 2000, 200, nullptr, [](uint32_t k) { return "key-" + std::to_string(k); });
}

TEST(HashMapModel, FixedSizeMapsMatchUnorderedMapWithinTheirLimits) {
    for (uint64_t seed : {21ull, 22ull, 23ull}) {
        // The last argument asks for a fixed capacity of 16 against 40 possible keys, so the map
        // can reach its limit and has to refuse insertions.
        runModel<int32_t>(seed, 3000, 40, nullptr, [](uint32_t k) { return static_cast<int32_t>(k); }, 16);
    }
    // Joins both difficulties: colliding hashes in a map that cannot grow, where long paths have
    // to end without the help of a larger array.
    runModel<int32_t>(24, 2000, 30, &kCrowded, [](uint32_t k) { return static_cast<int32_t>(k); }, 12);
}
