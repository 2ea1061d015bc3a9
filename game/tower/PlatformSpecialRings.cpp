// The per-ring rules of the special rings: the daily colour challenge, key events and currency
// levels, which run inside Platform::Init.

#include "engine/random/Random.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/LiveEventManager.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelController.h"
#include "game/tower/Platform.h"
#include "game/tower/PlayerController.h"

namespace {

// A pooled model under the anchor, scaled as the kind of ring shows it.
void Borrow(engine::SceneObject* model, engine::SceneObject* anchor, engine::Vector3 scale) {
    // The local scale and rotation are set after the parenting, so they count relative to the
    // anchor. The position is left alone here: both callers pass the anchor's position to the pool
    // when they ask for the model.
    model->setParent(anchor);
    model->transform().setLocalScale(scale);
    model->transform().setLocalRotation(engine::Quaternion::identity());
}

}  // namespace

// Both tests are needed: EventAndChallengeChecker copies the mode from the challenge manager
// whenever there is one, even when the game being played is no daily challenge.
bool Platform::IsColorChallengeRing() const { return isDailyChallenge && challengeMode == 1; }

bool Platform::CarriesKey() const {
    return isLiveEvent && eventType == LiveEvent_GameType::COLLECTKEYS && LevelController::instance &&
           LevelController::instance->ShouldEnableKeyOnPlatform;
}

engine::Color Platform::SpecialRingColor(std::uint8_t segmentType, engine::Color color) const {
    (void)segmentType;
    if (!IsColorChallengeRing() || !LevelController::instance) return color;
    return LevelController::instance->IsEmptyColor ? EMPTY_COLOR : LevelController::instance->TargetEventColor;
}

void Platform::EventAndChallengeChecker(int elementCount) {
    // A pooled ring still holds the answers of its last use, so they are put back first; where a
    // manager is absent the ring then counts as plain.
    challengeMode = 0;
    colorTargetCount = 0;
    isDailyChallenge = false;
    currentEvent = nullptr;
    eventType = LiveEvent_GameType::DEFAULT;
    isLiveEvent = false;
    // The game's flags have to be read before the managers are asked:
    // InitializePlatformForKeyEvent tests isLiveEvent, and the colour set-up is handed
    // isDailyChallenge.
    if (GameController* game = GameController::instance) {
        isLiveEvent = game->IsLiveEvent;
        isDailyChallenge = game->IsDailyChallenge;
    }
    if (LiveEventManager* events = LiveEventManager::instance()) {
        currentEvent = events->CurrentLiveEvent();
        if (currentEvent) {
            eventType = currentEvent->gameType;
            if (eventType == LiveEvent_GameType::COLLECTKEYS) InitializePlatformForKeyEvent(elementCount);
        }
    }
    if (DailyChallengeManager* challenge = DailyChallengeManager::instance()) {
        challengeMode = challenge->DailyChallengeMode;
        if (challengeMode == 1) InitializePlatformForColorEvent(isDailyChallenge, elementCount);
    }
}

void Platform::InitializePlatformForColorEvent(bool dailyChallenge, int elementCount) {
    LevelController* tower = LevelController::instance;
    if (dailyChallenge && tower && tower->EventColorChangeCount == 1 && !tower->IsEmptyColor) {
        transform().setLocalScale(SCALE_POSITION);
        colorTargetPosIndex = engine::Random::range(0, elementCount);
    } else {
        // The scale is written in this case too, because a ring from the pool may still be wide
        // from an earlier place in the level.
        transform().setLocalScale(DEFAULT_SCALE);
    }
}

void Platform::HandleChallengeModeSegment(std::uint8_t segmentType, int index) {
    (void)segmentType;
    if (challengeMode != 1 || !currentPlatformElements) return;
    LevelController* tower = LevelController::instance;
    std::uint8_t byte = NORMAL;
    // With a change count of 1 every segment becomes normal. Otherwise the ring is mixed: the
    // segment at colorTargetPosIndex skips the draw, and each other one turns into an obstacle
    // when the draw gives 1. The count includes the current segment, so in a ring of 4 with
    // segments 0 and 2 normal, a last segment that stayed normal would make it 3 and is turned
    // into an obstacle.
    if (!tower || tower->EventColorChangeCount != 1) {
        if (index != colorTargetPosIndex && engine::Random::range(0, 2) == 1) {
            byte = OBSTACLE;
        } else {
            ++colorTargetCount;
        }
        // A mixed ring ends on an obstacle unless its last segment is its only normal one.
        if (index == static_cast<int>(currentPlatformElements->size()) - 1 && colorTargetCount >= 2) byte = OBSTACLE;
    }
    (*currentPlatformElements)[static_cast<std::size_t>(index)] = byte;
}

void Platform::InitializePlatformForKeyEvent(int elementCount) {
    if (!isLiveEvent || !LevelController::instance || !LevelController::instance->ShouldEnableKeyOnPlatform ||
        !currentPlatformElements)
        return;
    // The key goes to the first normal segment: bytes 1, 1, 0, 0 give index 2. Both the count and
    // the size bound the search, so a count larger than the data reads nothing past its end.
    for (int i = 0; i < elementCount && i < static_cast<int>(currentPlatformElements->size()); ++i)
        if ((*currentPlatformElements)[static_cast<std::size_t>(i)] == NORMAL) {
            collectableTargetPosIndex = i;
            return;
        }
}

void Platform::HandleEventModeSegment(std::uint8_t segmentType, int index) {
    (void)segmentType;
    if (eventType != LiveEvent_GameType::COLLECTKEYS && eventType != LiveEvent_GameType::TRIPLECOLORCOLLECTKEYS) return;
    LevelController* tower = LevelController::instance;
    if (!tower || index < 0 || index >= static_cast<int>(collectableParts.size())) return;
    // DisablePoolItem has only this one parent for all the borrowed models, so it is noted before
    // any model is taken.
    currentCollectableModelParent = tower->eventObjectPoolParent;
    engine::SceneObject* anchor = collectableParts[static_cast<std::size_t>(index)].get();
    if (!anchor) return;
    // Anchors are not switched off when the models go back, so each segment without the key hides
    // its own, or a reused ring could show an old one.
    if (!tower->ShouldEnableKeyOnPlatform || index != collectableTargetPosIndex) {
        anchor->setActive(false);
        return;
    }
    engine::SceneObject* model = tower->GetEventCollectable(anchor->transform().position());
    if (!model) {
        anchor->setActive(false);
        return;
    }
    anchor->setActive(true);
    Borrow(model, anchor, engine::Vector3::one());
    Remember(model);
}

void Platform::HandleCurrencyModeSegment(std::uint8_t segmentType, int index) {
    LevelController* tower = LevelController::instance;
    // Only gem segments are handled, and each takes its own model, so one ring can borrow several.
    // Other segments leave their anchors as they are.
    if (segmentType != DIAMOND || !tower || index < 0 || index >= static_cast<int>(collectableParts.size())) return;
    currentCollectableModelParent = tower->eventObjectPoolParent;
    engine::SceneObject* anchor = collectableParts[static_cast<std::size_t>(index)].get();
    if (!anchor) return;
    anchor->setActive(true);
    engine::SceneObject* model = tower->GetCurrencyCollectable(anchor->transform().position());
    // Without a gem model (a low-end device builds no pool) the anchor stays empty.
    if (!model) {
        anchor->setActive(false);
        return;
    }
    Borrow(model, anchor, {0.8f, 1.0f, 0.8f});
    Remember(model);
}

void Platform::Remember(engine::SceneObject* model) {
    currentCollectableModel = model;
    borrowedModels.emplace_back(model);
}

// Every model the ring borrowed goes back, not only the last one: a currency ring holds one per
// gem segment, and a model left behind stays taken, so its pool would grow with every ring.
void Platform::DisablePoolItem() {
    // A handle whose model has been destroyed gives null and is skipped. Clearing the list
    // afterwards makes a second call harmless: it finds nothing to return.
    for (auto& borrowed : borrowedModels) {
        engine::SceneObject* model = borrowed.get();
        if (!model) continue;
        model->setParent(currentCollectableModelParent.get());
        model->setActive(false);
    }
    borrowedModels.clear();
    currentCollectableModel.reset();
}

void Platform::OnEventItemCollected() {
    // Only the ring the ball is on gives its models back; other rings told of the same pickup keep
    // theirs.
    if (PlayerController::instance && PlayerController::instance->CurrentPlatform() == this) DisablePoolItem();
}
