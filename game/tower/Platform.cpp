#include "game/tower/Platform.h"

#include "engine/physics/Collider.h"
#include "engine/random/Random.h"
#include "engine/render/MeshRenderer.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightHelper.h"
#include "game/core/GameEvents.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelController.h"
#include "game/tower/PlatformAnimationManager.h"
#include "game/tower/PlayerController.h"

#include <algorithm>

void Platform::onCreate() {
    InitializeComponent();
    Larkspan::EventCenter::RegisterEvent<LiveEventAddCountEvent>(this, &Platform::OnEventItemCollected);
    needColliderToCollectEventItem =
        Larkspan::FlightHelper::GetValue<bool>("EnableFeatures", "enabletEventItemCollider", "value", false, false);
}

void Platform::InitializeComponent() {
    const std::size_t parts = platformParts.size();
    platformColliders.assign(parts, {});
    platformRenderer.assign(parts, {});
    defaultPositions.assign(parts, {});
    defaultRotations.assign(parts, {});
    for (std::size_t i = 0; i < parts; ++i) {
        engine::SceneObject* part = platformParts[i].get();
        if (!part) continue;
        platformColliders[i] = part->getComponent<engine::Collider>();
        platformRenderer[i] = part->getComponent<engine::Renderer>();
        defaultPositions[i] = part->transform().localPosition();
        defaultRotations[i] = part->transform().localRotation();
    }
    // A gem or key model goes under an anchor mid-fall: the room for it is made now.
    for (auto& anchor : collectableParts)
        if (anchor) {
            anchor->setActive(false);
            anchor->reserveChildren(1);
        }
    borrowedModels.reserve(collectableParts.size());
    materialPropertyBlock = {};
    // Each segment takes a colour block once and lets it go: a cleared renderer keeps the room,
    // so a ring out of the pool takes its colour mid-level without an allocation.
    materialPropertyBlock.setColor("_Color", engine::Color::white());
    for (auto& renderer : platformRenderer)
        if (renderer && !renderer->hasPropertyBlock()) {
            renderer->setPropertyBlock(materialPropertyBlock);
            renderer->clearPropertyBlock();
        }
    materialPropertyBlock.clear();
}

void Platform::onDestroy() {
    if (PlatformAnimationManager* animations = PlatformAnimationManager::Instance)
        for (auto& part : platformParts) animations->Remove(part.get(), false);
    Larkspan::EventCenter::UnregisterAll(this);
}

void Platform::Init(int index, std::vector<std::uint8_t>& elements, engine::Color platformColor, float pitch,
                    const std::shared_ptr<engine::Material>& defaultMaterial,
                    const std::shared_ptr<engine::Material>& obstacleMaterial,
                    const std::shared_ptr<engine::Material>& diamondMaterial) {
    // A pooled ring comes back with its parts scattered.
    if (isInitted) ResetPositions();
    pitchValue = pitch;
    platformIndex = index;
    currentPlatformElements = &elements;
    const int count = static_cast<int>(elements.size());
    EventAndChallengeChecker(count);

    engine::Color color = platformColor;
    const bool currencyLevel = GameController::instance && LevelController::instance && LevelController::instance->IsCurrencyLevelBuilt();
    const int parts = std::min(count, static_cast<int>(platformParts.size()));
    for (int i = 0; i < parts; ++i) {
        if (isDailyChallenge)
            HandleChallengeModeSegment(elements[static_cast<std::size_t>(i)], i);
        else if (isLiveEvent)
            HandleEventModeSegment(elements[static_cast<std::size_t>(i)], i);
        else if (currencyLevel)
            HandleCurrencyModeSegment(elements[static_cast<std::size_t>(i)], i);

        const std::uint8_t segment = elements[static_cast<std::size_t>(i)];
        engine::SceneObject* part = platformParts[static_cast<std::size_t>(i)].get();
        engine::Renderer* renderer = platformRenderer[static_cast<std::size_t>(i)].get();
        if (!part || !renderer) continue;
        switch (segment) {
            case NORMAL:
                renderer->setSharedMaterial(defaultMaterial);
                renderer->getPropertyBlock(materialPropertyBlock);
                part->setTag(NORMAL_TAG);
                color = SpecialRingColor(segment, color);
                if (i == collectableTargetPosIndex && CarriesKey() && !needColliderToCollectEventItem)
                    part->setTag(COLLECTABLE_TAG);
                break;
            case OBSTACLE:
                renderer->setSharedMaterial(obstacleMaterial);
                renderer->getPropertyBlock(materialPropertyBlock);
                // Obstacles of the colour challenge are told apart by colour, not by material.
                if (IsColorChallengeRing() && GameController::instance)
                    renderer->setSharedMaterial(GameController::instance->DefaultPlatformMaterial());
                if (renderer->hasPropertyBlock()) renderer->clearPropertyBlock();
                part->setTag(OBSTACLE_TAG);
                break;
            case DIAMOND:
                if (renderer->hasPropertyBlock()) renderer->clearPropertyBlock();
                renderer->setSharedMaterial(diamondMaterial);
                part->setTag(DIAMOND_TAG);
                break;
            case BOOST:
                renderer->setSharedMaterial(defaultMaterial);
                renderer->getPropertyBlock(materialPropertyBlock);
                part->setTag(BOOST_TAG);
                color = SpecialRingColor(segment, color);
                break;
            default:
                break;
        }
        if (segment == NORMAL || segment == BOOST) {
            materialPropertyBlock.setColor("_Color", color);
            renderer->setPropertyBlock(materialPropertyBlock);
        }
    }
    _platformColor = color;
    isInitted = true;
}

void Platform::ResetPositions() {
    for (std::size_t i = 0; i < platformColliders.size() && i < platformParts.size(); ++i) {
        engine::SceneObject* part = platformParts[i].get();
        if (!part) continue;
        part->setActive(true);
        part->transform().setLocalPosition(defaultPositions[i]);
        part->transform().setLocalRotation(defaultRotations[i]);
        if (engine::Collider* collider = platformColliders[i].get()) collider->setEnabled(true);
    }
}

void Platform::DestructObject(bool isAnimated) {
    Larkspan::EventCenter::PostEvent(OnRingShatter(_platformColor));
    PlayerController::PlayDestructSound(std::clamp(2.0f - pitchValue, PlayerController::PITCH_MIN, PlayerController::PITCH_MAX));
    for (auto& collider : platformColliders)
        if (collider) collider->setEnabled(false);

    PlatformAnimationManager* animations = PlatformAnimationManager::Instance;
    if (!isAnimated || !animations) {
        DisablePoolItem();
        sceneObject().setActive(false);
        return;
    }
    animEndCount = 0;
    const engine::Vector3 p = transform().position();
    for (auto& handle : platformParts) {
        engine::SceneObject* part = handle.get();
        if (!part) {
            OnPartAnimationEnd();
            continue;
        }
        engine::Transform& t = part->transform();
        const float dx = p.x - t.position().x;
        const float r = static_cast<float>(engine::Random::range(-2, 2));
        const engine::Vector3 target = dx >= 0 ? engine::Vector3(p.x + r - 4, p.y + 6, p.z)
                                               : engine::Vector3(p.x + r + 4, p.y + 6, p.z + 10);
        const engine::Vector3 turn(static_cast<float>(engine::Random::range(-40, 40)),
                                   static_cast<float>(engine::Random::range(-40, 40)),
                                   static_cast<float>(engine::Random::range(-40, 40)));
        animations->Add(part, target, t.eulerAngles() + turn, DestructTime, [this] { OnPartAnimationEnd(); });
    }
}

void Platform::OnPartAnimationEnd() {
    if (++animEndCount != static_cast<int>(platformParts.size())) return;
    DisablePoolItem();
    sceneObject().setActive(false);
}
