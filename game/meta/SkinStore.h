#pragma once

#include "game/meta/SkinStoreBase.h"

// A cell of the first skin store: padlock, owned and claim frames, selection and equipped marks.
class SkinStoreElement : public SkinStoreCell {
public:
    void ApplySettings(std::shared_ptr<const ::ProgressionSetting> setting) override;
    void SelectSkin(bool active) override;

    engine::Handle<engine::Image> previewIcon;
    engine::Handle<engine::SceneObject> padLockIcon;
    engine::Handle<engine::SceneObject> unlockFrame;
    engine::Handle<engine::SceneObject> ProgressingFrame;
    engine::Handle<engine::SceneObject> Select;
    engine::Handle<engine::SceneObject> usedIcon;
};

// The first skin store: the grid, an info area with a requirement sentence, an unlock counter,
// a price group and four action buttons. It follows skin changes and catalogue rebuilds from its
// first frame to its end, also while closed, and shows the equipped skin at every opening.
class SkinStore : public SkinStoreBase {
public:
    // The store opened last; none once it is destroyed with its scene.
    static SkinStore* instance;

    void ReInitialize();
    void ShowSkinInfo(int id) override;
    void UiActivateHandler(const ProgressionInfo& info);

    engine::Handle<engine::SceneObject> padLockIcon;
    engine::Handle<engine::SceneObject> priceObject;
    engine::Handle<engine::Button> unlockButton;
    engine::Handle<engine::Text> requirementDescription;
    engine::Handle<engine::Text> unlockAmountText;

protected:
    bool SelectsEquippedOnBuild() const override { return true; }
    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void onDisable() override;
    void onDestroy() override;

private:
};
