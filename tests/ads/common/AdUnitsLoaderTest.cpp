/*
 * Checks in which order and at what moment the ad units loaders ask their units to load. Each fake
 * unit appends its name to a shared log when LoadAd is called, so the log shows both who was asked
 * and when. A parallel loader asks everyone on Start, a sequential one takes one unit from a queue
 * on Start and on each Refresh, and the empty loader asks nobody.
 */
#include "ads/common/AdUnitsLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Larkspan::Ads {
namespace {

struct Loadable final : ILoadable {
    Loadable(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(&l) {}
    void LoadAd() override { log->push_back(name); }
    std::string name;
    // Not owned: points at the loads vector of the Units object that made this one.
    std::vector<std::string>* log;
};

// Every Loadable keeps the address of loads, so a Units object has to stay where it was built; a
// copy's units would still write to the original's log.
struct Units {
    std::vector<std::string> loads;
    AdUnitsLoader::Loadables list;
    explicit Units(int count) {
        for (int i = 1; i <= count; ++i) list.push_back(std::make_shared<Loadable>("u" + std::to_string(i), loads));
    }
};

TEST(AdUnitsLoader, ParallelAsksEveryUnitInOrder) {
    Units units(3);
    auto loader = AdUnitsLoader::For(AdUnitsLoaderType::Parallel, units.list);
    loader->Start();
    EXPECT_EQ(units.loads, (std::vector<std::string>{"u1", "u2", "u3"}));
    // Refresh adds nothing here, since Start has already asked the whole list.
    loader->Refresh();
    EXPECT_EQ(units.loads.size(), 3u);
}

TEST(AdUnitsLoader, SequentialAsksOneAndTheNextOnEachRefresh) {
    Units units(3);
    auto loader = AdUnitsLoader::For(AdUnitsLoaderType::Sequential, units.list);
    loader->Start();
    EXPECT_EQ(units.loads, std::vector<std::string>{"u1"});
    loader->Refresh();
    loader->Refresh();
    EXPECT_EQ(units.loads, (std::vector<std::string>{"u1", "u2", "u3"}));
    loader->Refresh();
    EXPECT_EQ(units.loads.size(), 3u) << "an empty queue asks nobody";
}

TEST(AdUnitsLoader, ASecondSequentialStartQueuesTheWholeListBehindWhatIsLeft) {
    Units units(3);
    auto loader = AdUnitsLoader::For(AdUnitsLoaderType::Sequential, units.list);
    loader->Start();
    // The first Start queued 1, 2, 3 and took u1. This one appends 1, 2, 3 behind the remaining 2,
    // 3 and takes u2.
    loader->Start();
    EXPECT_EQ(units.loads, (std::vector<std::string>{"u1", "u2"}));
    EXPECT_EQ(static_cast<SequentialAdUnitsLoader&>(*loader).QueuedCount(), 4u);  // 3, 1, 2, 3
    // Four refreshes drain the queue; the fifth finds it empty and changes nothing.
    for (int i = 0; i < 5; ++i) loader->Refresh();
    EXPECT_EQ(units.loads, (std::vector<std::string>{"u1", "u2", "u3", "u1", "u2", "u3"}));
}

TEST(AdUnitsLoader, NoneAndUnknownTypesGiveTheSharedEmptyLoader) {
    Units units(2);
    for (auto type : {AdUnitsLoaderType::None, static_cast<AdUnitsLoaderType>(9)}) {
        auto loader = AdUnitsLoader::For(type, units.list);
        EXPECT_EQ(loader, AdUnitsLoader::Empty());
        loader->Start();
        loader->Refresh();
    }
    EXPECT_TRUE(units.loads.empty());
}

TEST(AdUnitsLoader, AnEmptyListAsksNobody) {
    Units units(0);
    for (auto type : {AdUnitsLoaderType::Parallel, AdUnitsLoaderType::Sequential}) {
        auto loader = AdUnitsLoader::For(type, units.list);
        loader->Start();
        loader->Refresh();
    }
    EXPECT_TRUE(units.loads.empty());
}

TEST(AdUnitsLoader, TheLoaderReadsTheManagersOwnList) {
    Units units(1);
    auto loader = AdUnitsLoader::For(AdUnitsLoaderType::Parallel, units.list);
    // Added after the loader was made and still loaded, so the loader refers to this list rather
    // than a copy, and the list must outlive it.
    units.list.push_back(std::make_shared<Loadable>("late", units.loads));
    loader->Start();
    EXPECT_EQ(units.loads, (std::vector<std::string>{"u1", "late"}));
}

}  // namespace
}  // namespace Larkspan::Ads
