#pragma once

#include "engine/core/Component.h"
#include "engine/value/Value.h"
#include "game/meta/ProgressionSetting.h"

#include <functional>
#include <string>
#include <vector>

// The skin catalogue: a persistent component of the start-up scene that knows the built-in skins
// and which one the player wears.
class ProgressionManager : public engine::Component {
public:
    static constexpr const char* CUSTOMIZATION_TABLE = "Customization";

    // The live manager; null before the start-up scene made it.
    static ProgressionManager* Instance();

    // Reads its remote values and follows every flight update. The start-up passes no callback.
    void Init(std::function<void()> finishCallback = {});
    void ReInit();
    // Loads the built-in skin list by progressionListRefKey and takes it in, then runs the
    // callback; a list that cannot be had is logged and the callback does not run.
    void LoadScriptables(std::function<void()> callback);
    // The built-in skins in authoring order.
    void SetBuiltInSkins(std::vector<ProgressionSetting> skins);

    // The worn skin, kept under "CurrentSelectedSkinId" (and the store's highlighted one under
    // "CurrentUsedSkinId": the two keys are crosswise and saved games rely on it). A worn id that
    // the loaded catalogue no longer has reads as 0.
    int CurrentUsedSkinIndex() const;
    void SetCurrentUsedSkinIndex(int id);
    int CurrentSelectedSkinIndex() const;
    void SetCurrentSelectedSkinIndex(int id);

    bool IsSkinExist(int id) const;
    // The skin's record, or the first built-in skin's when the catalogue has no such id; null while
    // no skin is loaded.
    const ProgressionSetting* GetProgressionSetting(int id) const;
    const ProgressionSetting* CurrentUsedSkinProgressionSetting() const {
        return GetProgressionSetting(CurrentUsedSkinIndex());
    }
    const std::vector<ProgressionSetting>& OrderedProgressionSettings() const { return m_Skins; }

    // Gem compensation for a skin the table withdraws, and its switch.
    int compensation = 500;
    bool isCompensationEnabled = true;
    // The addressable key of the built-in skin list (set with the scene).
    std::string progressionListRefKey = "ProgressionList";

protected:
    void onCreate() override;
    void onDestroy() override;

    // The skins of a list asset: {"progressions": [{"Id", "NameKey", "StrikeEffectKey",
    // "ComboEffectKey"}, ...]}; entries that are not objects or have no whole-number id are skipped.
    static std::vector<ProgressionSetting> ReadSkinList(const engine::Value& data);

private:
    void InitFlightValues();

    std::vector<ProgressionSetting> m_Skins;
    bool m_ListeningToFlights = false;
};
