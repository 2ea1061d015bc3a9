// The tower's schedules of the special rings (the daily colour challenge, key events, the dormant
// three-colour schedule) and its collectable pools.

#include "ads/manager/AdsManager.h"
#include "engine/random/Random.h"
#include "game/meta/LiveEventManager.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelController.h"
#include "game/tower/LevelDatabase.h"
#include "game/tower/Platform.h"

#include <algorithm>
#include <vector>

// Runs once before each ring of the colour challenge. With a threshold of 10 and an empty maximum
// of 5, call 1 draws a colour and leaves the count at 1, calls 2 to 7 are empty, calls 8 to 17
// raise the count from 2 to 11, and call 18 draws again.
void LevelController::ColorEventHandler() {
    if (EventColorChangeCount > eventColorChangeThreshold) {
        // The upper bound of range is exclusive, hence the + 1 to let the maximum be drawn.
        eventColorChangeThreshold = engine::Random::range(eventColorChangeThresholdMin, eventColorChangeThresholdMax + 1);
        EventColorChangeCount = 0;
        // The last target is not excluded, so the same colour can come twice running. The colours
        // not drawn become the obstacle colours.
        const int target = engine::Random::range(0, static_cast<int>(colorEventList.size()));
        TargetEventColor = colorEventList[static_cast<std::size_t>(target)];
        ObstacleEventColorList.clear();
        for (int i = 0; i < static_cast<int>(colorEventList.size()); ++i)
            if (i != target) ObstacleEventColorList.push_back(colorEventList[static_cast<std::size_t>(i)]);
    }
    // The count is held at 1 for the whole empty stretch while EventColorEmptyCount does the
    // counting. The test is >, so a maximum of 5 gives six empty rings; setting the count to 2 is
    // what ends the stretch.
    if (EventColorChangeCount == 1) {
        if (EventColorEmptyCount > eventColorEmptyCountMax) {
            EventColorEmptyCount = 0;
            IsEmptyColor = false;
            EventColorChangeCount = 2;
        } else {
            IsEmptyColor = true;
            ++EventColorEmptyCount;
        }
    } else {
        ++EventColorChangeCount;
    }
}

// Picks the rings that carry a key, as spawn ordinals in rising order. The level has to be set
// already, since the ring count bounds the search; with a start of 20, a level of 20 rings or
// fewer gets no positions.
void LevelController::InitializeKeyEvent() {
    int keys = engine::Random::range(eventKeyCountMin, eventKeyCountMax + 1);
    if (LiveEventManager* events = LiveEventManager::instance()) events->keysGenearatedThisLevel = keys;
    eventKeySpawnPosition.clear();
    const int rings = TotalPlatformsCount();
    int skipped = 0;
    for (int j = eventKeySpawnStart; j < rings && keys > 0; ++j) {
        // The chance is keys left over rings left: 4 keys with 80 rings to go gives 4 in 80. Once
        // as many rings as keys remain every draw succeeds, so the keys still fit.
        const int r = engine::Random::range(1, rings - j + 1);
        // The second test limits the gap from above: with 10, nine misses in a row make the next
        // ring carry a key whatever was drawn.
        if (r <= keys || ++skipped >= eventKeySpawnIntervalMin) {
            eventKeySpawnPosition.push_back(j);
            --keys;
            skipped = 0;
        }
    }
}

// Has to run before the spawn, while platformSpawnCount is still the zero-based ordinal of the
// coming ring. Position 20 means the 21st ring, which is index 79 in a level of 100.
void LevelController::KeyCollectEventHandler() {
    if (eventKeySpawnPosition.empty()) return;
    ShouldEnableKeyOnPlatform = std::find(eventKeySpawnPosition.begin(), eventKeySpawnPosition.end(),
                                          platformSpawnCount) != eventKeySpawnPosition.end();
}

// Gives each ring an index into tcColors, in runs of random length.
void LevelController::InitializeTripleColorEvent() {
    tcPlatformColorList.clear();
    const int colors = static_cast<int>(tcColors.size());
    int current = 0;
    int run = engine::Random::range(tcPlatformThresholdMin, tcPlatformThresholdMax + 1);
    for (int i = 0; i < TotalPlatformsCount(); ++i) {
        tcPlatformColorList.push_back(current);
        // The ring just added counts towards the run, so a run of 10 covers exactly ten rings.
        if (--run > 0) continue;
        // A new colour, never the same one twice in a row (with one colour there is no other).
        int next = current;
        while (colors > 1 && next == current) next = engine::Random::range(0, colors);
        current = next;
        run = engine::Random::range(tcPlatformThresholdMin, tcPlatformThresholdMax + 1);
    }
    // With no colours the list is filled with zeros that point at nothing, so the size is checked
    // before the lookup.
    if (colors > 0 && !tcPlatformColorList.empty()) tcCurrentColor = tcColors[static_cast<std::size_t>(tcPlatformColorList[0])];
}

void LevelController::InitCurrenccyCollectableAssets() {
    if (!currencyModel) return;
    currencyCollectablePool =
        std::make_unique<Orchard::PoolSimple>("CurrencyPool", currencyModel.get(), 10, true, eventObjectPoolParent.get());
}

void LevelController::InitializeLiveEventAssets() {
    const LiveEvent* event = currentLiveEvent();
    if (!event) return;
    if (event->gameType == LiveEvent_GameType::COLLECTKEYS || event->gameType == LiveEvent_GameType::TRIPLECOLORCOLLECTKEYS)
        InitalizeEventCollectableAssets();
}

// A later call replaces the pool, and the unique_ptr destroys the one before it.
void LevelController::InitalizeEventCollectableAssets() {
    LiveEventManager* events = LiveEventManager::instance();
    const EventAssetGroup* assets = events ? events->GetCurrentEventAssets() : nullptr;
    if (!assets || !assets->collectableModel) return;
    eventCollectablePool = std::make_unique<Orchard::PoolSimple>("CollectablePool", assets->collectableModel.get(), 5, true,
                                                                 eventObjectPoolParent.get());
}

engine::SceneObject* LevelController::GetEventCollectable(engine::Vector3 position) {
    return eventCollectablePool ? eventCollectablePool->GetPooledObject(position, true) : nullptr;
}

// Needs the pool, the level and currencyLevelBuilt, which is why Init calls it last before it
// reports ready.
void LevelController::ReserveGems() {
    GameController* game = GameController::instance;
    if (!currencyCollectablePool || !level || !game || !currencyLevelBuilt) return;
    // The rings standing and those still flying apart hold their gems at once: the most gem
    // segments any run of that many rings holds is what the pool is grown to before the fall.
    const int held = GameController::PLATFORMS_ON_START + game->RingsInFlight();
    const int rings = level->RingCount();
    // Running totals: gems[i] is the number of gem segments in the rings below index i, so a
    // stretch is counted by one subtraction. Rings with 2, 0, 3 and 1 gems give 0, 2, 2, 5, 6.
    std::vector<int> gems(static_cast<std::size_t>(rings) + 1, 0);
    for (int i = 0; i < rings; ++i) {
        const auto& bytes = level->levelPlatformsData[static_cast<std::size_t>(i)].data;
        gems[static_cast<std::size_t>(i) + 1] =
            gems[static_cast<std::size_t>(i)] + static_cast<int>(std::count(bytes.begin(), bytes.end(), Platform::DIAMOND));
    }
    // With those totals and two rings held, the stretches hold 2, 2, 3 and 4 gems, so 4 is
    // reserved. Stretches are cut off at ring 0, so a level shorter than held reserves all its
    // gems.
    int most = 0;
    for (int end = 1; end <= rings; ++end)
        most = std::max(most, gems[static_cast<std::size_t>(end)] - gems[static_cast<std::size_t>(std::max(0, end - held))]);
    currencyCollectablePool->Reserve(most);
}

engine::SceneObject* LevelController::GetCurrencyCollectable(engine::Vector3 position) {
    return currencyCollectablePool ? currencyCollectablePool->GetPooledObject(position, true) : nullptr;
}
