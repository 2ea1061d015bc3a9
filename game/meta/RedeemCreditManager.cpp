/*
 * Asks for one credit at a time and acts on the answer. CheckRedeem sends the request, the answer
 * arrives at OnGetRedeemCredit, and its type picks the alert and the effect. The coin and skin
 * branches apply their effect in the alert's button callback and then call CheckRedeem again, so
 * several waiting credits are worked off one alert after another. An answer with an empty type
 * ends that chain.
 */
#include "game/meta/RedeemCreditManager.h"

#include "framework/core/LsDebug.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/AlertViewHelper.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ProgressionManager.h"
#include "game/template/SceneLoader.h"
#include "mantle/Static/DeviceSpy.h"
#include "online/redeem/RedeemCreditHelper.h"
#include "plugins/localization/LocalizationHelper.h"

#include <algorithm>

namespace {

using Larkspan::LocalizationHelper;

// Takes the format by value and edits that copy, so a text without the placeholder comes back
// unchanged.
std::string Filled(std::string format, int amount) {
    const std::string value = std::to_string(amount);
    // The search resumes behind the inserted digits. With 12, "Level {0} of {0}" is hit at index
    // 6, searched again from 8, and becomes "Level 12 of 12".
    for (std::size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + value.size()))
        format.replace(at, 3, value);
    return format;
}

void Applied(const std::string& creditId) { Larkspan::RedeemCreditHelper::Instance().MarkCreditApplied(creditId); }

}  // namespace

void RedeemCreditManager::CheckRedeem() {
    // The Android id is the device's id on the maker's credit desk.
    Larkspan::RedeemCreditHelper::Instance().GetRedeemCredit(
        [](const std::string& type, int amount, const std::string& metaData, const std::string& creditId) {
            RedeemCreditManager::Instance().OnGetRedeemCredit(type, amount, metaData, creditId);
        },
        nullptr, Larkspan::Mantle::DeviceSpy::IDFV());
}

void RedeemCreditManager::OnGetRedeemCredit(const std::string& type, int amount, const std::string&,
                                            const std::string& creditId) {
    // No alert and no new request follow an empty type, which stops the repeated asking.
    if (type.empty()) return;
    const std::string title = LocalizationHelper::GetText("Redeem_Title");
    const std::string button = LocalizationHelper::GetText("Ok");
    const std::string start = LocalizationHelper::GetText("Redeem_Message") + "\n\n";
    Larkspan::AlertViewHelper& alerts = Larkspan::AlertViewHelper::Instance();

    if (type == "coin") {
        // A credit gives gems; the desk's number is outside input, and a negative one would take them.
        if (amount < 0) {
            Larkspan::LsDebug::LogError("RedeemCreditManager", "a gem credit of " + std::to_string(amount) + " gives nothing");
            amount = 0;
        }
        alerts.ShowAlertView(title, start + std::to_string(amount) + " " + LocalizationHelper::GetText("Diamond"), button,
                             [amount, creditId] {
                                 // The credit is marked on the tap, before the gems are added. One
                                 // clamped to 0 is marked too, so it does not hold up the credits
                                 // behind it.
                                 Applied(creditId);
                                 GameCurrencyManager::AddCurrencyAmount(amount);
                                 if (ProgressionManager* progression = ProgressionManager::Instance())
                                     progression->UpdateAllReadyState();
                                 RedeemCreditManager::Instance().CheckRedeem();
                             });
    } else if (type == "skin") {
        ProgressionManager* progression = ProgressionManager::Instance();
        // Without a ProgressionManager the alert still opens, only with no skin name.
        const std::string name = progression ? LocalizationHelper::GetText(progression->GetProgressInfo(amount).NameKey) : "";
        alerts.ShowAlertView(title, start + name, button, [amount, creditId] {
            Applied(creditId);
            // Looked up again on the tap instead of capturing the pointer above, since the manager
            // can go while the alert is open.
            if (ProgressionManager* skins = ProgressionManager::Instance()) {
                skins->SkinReady(amount);
                skins->UnlockSkin(amount);
            }
            RedeemCreditManager::Instance().CheckRedeem();
        });
    } else if (type == "playerLevel") {
        // Saved before the alert opens, so the level is already in place when the button loads the
        // Game scene. A credit of 0 is stored as level 1.
        Larkspan::SaveDataHelper::Instance().SetInt(USER_LEVEL, std::max(amount, 1));
        Applied(creditId);
        alerts.ShowAlertView(title, start + "\n" + Filled(LocalizationHelper::GetText("Jump_Level"), amount), button,
                             [] { Orchard::SceneLoader::LoadScene(Orchard::Scenes::Game, Orchard::SceneLoader::SceneTransition::Fade); });
    } else {
        // An unknown type has no effect to wait for, so it is marked at once and the next request
        // goes out without a tap.
        Applied(creditId);
        alerts.ShowAlertView(title, start, button, nullptr);
        CheckRedeem();
    }
}
