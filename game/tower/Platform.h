#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/meta/LiveEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

// One ring of the tower: a fixed set of segment parts whose bytes in the level data say what each
// part is. Init turns the bytes into materials, colours and collision tags (the ball reads only
// the tags); DestructObject makes the parts fly apart and then hides the ring for its pool.
//
//   byte  kind      material          tag                          ring colour
//   0     normal    default           "Normal" (or "Collectable")  yes
//   1     obstacle  obstacle          "Obstacle"                   no
//   2     gem       diamond           "Diamond"                    no
//   3     boost     default           "Boost"                      yes
//   4+    -         left as it is     left as it is                no
class Platform : public engine::Component {
public:
    static constexpr std::uint8_t NORMAL = 0;
    static constexpr std::uint8_t OBSTACLE = 1;
    static constexpr std::uint8_t DIAMOND = 2;
    static constexpr std::uint8_t BOOST = 3;
    static constexpr const char* NORMAL_TAG = "Normal";
    static constexpr const char* OBSTACLE_TAG = "Obstacle";
    static constexpr const char* DIAMOND_TAG = "Diamond";
    static constexpr const char* BOOST_TAG = "Boost";
    static constexpr const char* COLLECTABLE_TAG = "Collectable";
    static constexpr float DestructTime = 0.5f;
    static constexpr engine::Vector3 SCALE_POSITION{1.4f, 0.75f, 1.4f};
    static constexpr engine::Vector3 DEFAULT_SCALE{1.0f, 0.75f, 1.0f};
    // An empty ring of the colour challenge.
    static constexpr engine::Color EMPTY_COLOR{224 / 255.0f, 224 / 255.0f, 224 / 255.0f, 1.0f};

    // Prepares a pooled ring for its place in the level. `elements` stays shared with the level
    // data: the special rings' rewrites change the level's bytes.
    void Init(int platformIndex, std::vector<std::uint8_t>& elements, engine::Color platformColor, float pitchValue,
              const std::shared_ptr<engine::Material>& defaultMaterial,
              const std::shared_ptr<engine::Material>& obstacleMaterial,
              const std::shared_ptr<engine::Material>& diamondMaterial);
    void DestructObject(bool isAnimated);
    // Every part back where it was built, visible and collidable.
    void ResetPositions();

    // Special rings (the colour challenge, key events, currency levels).
    void EventAndChallengeChecker(int elementCount);
    void HandleChallengeModeSegment(std::uint8_t segmentType, int index);
    void HandleEventModeSegment(std::uint8_t segmentType, int index);
    void HandleCurrencyModeSegment(std::uint8_t segmentType, int index);
    void InitializePlatformForKeyEvent(int elementCount);
    void InitializePlatformForColorEvent(bool isDailyChallenge, int elementCount);
    void DisablePoolItem();
    void OnEventItemCollected();

    int platformIndex = 0;
    // Set when the ring is built: one part per segment byte, and an anchor per part where a
    // collectable model can be shown.
    std::vector<engine::Handle<engine::SceneObject>> platformParts;
    std::vector<engine::Handle<engine::SceneObject>> collectableParts;
    // Filled on creation.
    std::vector<engine::Handle<engine::Collider>> platformColliders;
    std::vector<engine::Handle<engine::Renderer>> platformRenderer;
    std::vector<engine::Vector3> defaultPositions;
    std::vector<engine::Quaternion> defaultRotations;

    std::vector<std::uint8_t>* currentPlatformElements = nullptr;
    engine::MaterialPropertyBlock materialPropertyBlock;
    float pitchValue = 0;
    bool isInitted = false;
    int colorTargetPosIndex = 0;
    int collectableTargetPosIndex = 0;
    engine::Color _platformColor = engine::Color::white();
    bool isLiveEvent = false;
    engine::Handle<engine::SceneObject> currentCollectableModelParent;
    engine::Handle<engine::SceneObject> currentCollectableModel;
    // Every model borrowed since the ring was last put away (currentCollectableModel is the last).
    std::vector<engine::Handle<engine::SceneObject>> borrowedModels;
    const LiveEvent* currentEvent = nullptr;
    LiveEvent_GameType eventType = LiveEvent_GameType::DEFAULT;
    bool needColliderToCollectEventItem = false;
    bool isDailyChallenge = false;
    int challengeMode = 0;
    int colorTargetCount = 0;
    int animEndCount = 0;

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void InitializeComponent();
    void OnPartAnimationEnd();
    // The ring's colour as the special rings decide it for a normal or boost segment.
    engine::Color SpecialRingColor(std::uint8_t segmentType, engine::Color color) const;
    bool IsColorChallengeRing() const;
    bool CarriesKey() const;
    void Remember(engine::SceneObject* model);
};
