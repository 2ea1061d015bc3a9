#pragma once

#include "engine/core/Math.h"
#include "game/core/GameEvents.h"
#include "game/meta/SkinStoreBase.h"

// A cell of the second skin store: lock marks, base and selected frames, the equipped mark and a
// selected cell drawn larger.
class SkinStoreElement_new : public SkinStoreCell {
public:
    void ApplySettings(std::shared_ptr<const ::ProgressionSetting> setting) override;
    void SelectSkin(bool active) override;

    engine::Handle<engine::Image> previewIcon;
    engine::Handle<engine::SceneObject> baseObj;
    engine::Handle<engine::SceneObject> select;
    engine::Handle<engine::SceneObject> lockedObj;
    engine::Handle<engine::SceneObject> selectLockedObj;
    engine::Handle<engine::SceneObject> lockedIcon;
    engine::Handle<engine::SceneObject> useObj;
    engine::Vector3 enlargedScale{1.1f, 1.1f, 1.0f};
};

// The second skin store: the same grid and actions as the first, with the selected skin's icon,
// separate ad and progress sentences, the video count on the video button, and a Buy button that
// claims every ready skin. It follows gem, skin and catalogue changes only while open, and keeps
// the saved selection between openings.
class SkinStore_new : public SkinStoreBase {
public:
    // The store opened last; none once it is destroyed with its scene.
    static SkinStore_new* instance;

    void ReInitialize();
    void ShowSkinInfo(int id) override;
    void UiActivateHandler(const ProgressionInfo& info);
    void RefreshStoreEvent(CurrencyAmountChangeEvent& data);

    engine::Handle<engine::SceneObject> equippedObj;
    engine::Handle<engine::SceneObject> lockedObj;
    engine::Handle<engine::Image> skinIcon;
    engine::Handle<engine::Text> adRequirementDescription;
    engine::Handle<engine::Text> progressRequirementDescription;
    engine::Handle<engine::Text> watchAdButtonText;

protected:
    bool SelectsEquippedOnBuild() const override { return false; }
    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void onDisable() override;
    void onDestroy() override;
};
