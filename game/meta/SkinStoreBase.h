#pragma once

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/meta/ProgressionInfo.h"
#include "game/meta/ProgressionSetting.h"
#include "game/screens/UnlockPopup.h"

#include <memory>
#include <string>
#include <vector>

class ProgressionManager;

// One cell of a skin store's grid: the skin it shows and its marks.
class SkinStoreCell : public engine::Component {
public:
    virtual void ApplySettings(std::shared_ptr<const ::ProgressionSetting> setting) = 0;
    virtual void SelectSkin(bool active) = 0;
    // The cell's own control.
    void OnClick() { SelectSkin(true); }

    std::shared_ptr<const ::ProgressionSetting> ProgressionSetting;
    int Id = 0;

protected:
    void StoreSetting(std::shared_ptr<const ::ProgressionSetting> setting);
    // The UI-open clip of the game's audio settings, as a button plays it.
    static void PlaySelectSound();
};

// Registers the handlers a store's buttons and cells call by name.
template <class Store, class Cell>
bool RegisterSkinStoreMethods() {
    engine::ComponentTypes::method<Cell>("OnClick", &Cell::OnClick);
    engine::ComponentTypes::method<Store>("OnClickRvButton", &Store::OnClickRvButton);
    engine::ComponentTypes::method<Store>("OnClickUnlockButton", &Store::OnClickUnlockButton);
    engine::ComponentTypes::method<Store>("OnClickBuyButton", &Store::OnClickBuyButton);
    engine::ComponentTypes::method<Store>("OnClickUseButton", &Store::OnClickUseButton);
    engine::ComponentTypes::method<Store>("OnExitButtonClick", &Store::OnExitButtonClick);
    return true;
}

// What the two skin stores share: the grid of three cells a row with its four-group order, the
// selection, the rewarded video of ad-count skins, unlock, buy, equip and close. The stores hold
// no skin rules of their own: every state, price and text comes from the skin manager.
class SkinStoreBase : public engine::Component {
public:
    static constexpr const char* RV_SOURCE = "skin_unlock";
    static constexpr int CELLS_PER_ROW = 3;

    void Initialize();
    void UpdateSkinStoreElements();
    void RefreshStore();
    void ReOrderStoreElements();
    virtual void ShowSkinInfo(int id) = 0;
    void SetPreviewModel(int id);
    void UnSelectOtherButtons(int myId);

    void OnClickRvButton();
    void OnRewardedVideoFinished(bool isSuccess);
    void OnClickUnlockButton();
    void OnClickBuyButton();
    void OnClickUseButton();
    void OnExitButtonClick();

    // The "AdsWatchCount" key of a skin.
    static std::string AdsWatchKey(int id);

    engine::Handle<engine::SceneObject> skinElementContainer;
    engine::Handle<engine::SceneObject> skinElement;
    engine::Handle<engine::SceneObject> scrollContent;
    engine::Handle<engine::Image> progressBar;
    engine::Handle<engine::SceneObject> progressObject;
    engine::Handle<engine::Button> rvButton;
    engine::Handle<engine::Button> buyButton;
    engine::Handle<engine::Button> useButton;
    engine::Handle<UnlockPopup> unlockPopup;
    engine::Handle<engine::Text> previewName;
    engine::Handle<engine::Text> progressText;
    engine::Handle<engine::Text> priceText;
    engine::Handle<engine::Text> currentCurrencyText;

    std::vector<std::shared_ptr<const ProgressionSetting>> progressionSettings;
    std::vector<engine::Handle<engine::SceneObject>> skinElements;
    std::vector<engine::Handle<engine::SceneObject>> containerList;
    engine::Handle<engine::SceneObject> bottomContainer;

protected:
    // The first store's grid makes the equipped skin the selected one; the second keeps the
    // saved selection.
    virtual bool SelectsEquippedOnBuild() const = 0;
    void WriteCurrency();
    // Drops the rows, the extra last row and the lists.
    void ClearGrid(bool everyChild);
    static void UpdateAllReadyState();
    static int SelectedSkin();
    static int EquippedSkin();
    SkinStoreCell* CellAt(std::size_t i) const;
    static void ShowUnlockPopup(const engine::Handle<UnlockPopup>& popup, int id);
};
