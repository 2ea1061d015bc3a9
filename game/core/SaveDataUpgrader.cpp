/*
 * Brings the local save up to the running app by comparing two version numbers and running each
 * step of kMembers that lies between them. NeedUpgradeData marks a save that has no version as the
 * oldest one, so it has to run before UpgradeToLatestVersion. Without that mark the upgrade would
 * fall back to defaultVersion, which is the app's own version after Initialize, and find no step
 * to run. The steps edit the save store directly, and the app's version is stored only once they
 * have returned without an exception.
 */
#include "game/core/SaveDataUpgrader.h"

#include "framework/core/LsDebug.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/ApplicationInfo.h"
#include "framework/util/StringApi.h"
#include "game/meta/ProgressionManager.h"

#include <cstdint>
#include <exception>
#include <limits>

using Larkspan::LsDebug;
using Larkspan::SaveDataHelper;

namespace {

// Walked front to back, so it must stay in ascending order. A new step needs an entry here, the
// new value in kLastMember and a branch in UpgradeOneVersion.
constexpr SaveDataVersion kMembers[] = {SaveDataVersion::v0_1_0, SaveDataVersion::v2_4_31};
constexpr SaveDataVersion kLastMember = SaveDataVersion::v2_4_31;

std::string VersionText(SaveDataVersion version) { return engine::enumText(version); }

}  // namespace

int SaveDataUpgrader::StringToSaveDataVersionValue(const std::string& versionString) {
    std::vector<std::int64_t> parts;
    try {
        parts = Larkspan::StringApi::SplitToList<std::int64_t>(versionString, '.');
    } catch (const std::exception& e) {
        // The app's own version text; one that is not numbers leaves upgrades off, as a short one does.
        LsDebug::LogError("Save data version of '" + versionString + "' unreadable: " + e.what());
        return 0;
    }
    if (parts.size() < 3) return 0;
    // "2.4.31" gives 20000 + 400 + 31 = 20431, and parts after the third are ignored. Minor and
    // patch must stay below 100 to keep versions apart: 1.0.100 and 1.1.0 both give 10100. The sum
    // is 64-bit so that the range test comes before the narrowing to int.
    std::int64_t value = parts[0] * 10000 + parts[1] * 100 + parts[2];
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        LsDebug::LogError("Save data version of '" + versionString + "' out of range");
        return 0;
    }
    return static_cast<int>(value);
}

SaveDataVersion SaveDataUpgrader::StringToSaveDataVersion(const std::string& versionString) {
    return static_cast<SaveDataVersion>(StringToSaveDataVersionValue(versionString));
}

SaveDataVersion SaveDataUpgrader::AppVersion() { return StringToSaveDataVersion(Larkspan::ApplicationInfo::Version()); }

void SaveDataUpgrader::Initialize() { defaultVersion = AppVersion(); }

bool SaveDataUpgrader::NeedUpgradeData() {
    SaveDataHelper& store = SaveDataHelper::Instance();
    // A fresh or pre-versioning save starts from the oldest mark, so every step applies to it.
    if (!store.HasKey(VERSION_KEY)) store.SetEnum(VERSION_KEY, SaveDataVersion::v0_1_0);
    SaveDataVersion stored = store.GetEnum(VERSION_KEY, defaultVersion);
    // A save already at the last step needs nothing, even under a newer app. An unreadable app
    // version counts as 0, below both marks, and so gives false too.
    return stored != kLastMember && static_cast<int>(stored) < static_cast<int>(AppVersion());
}

void SaveDataUpgrader::UpgradeToLatestVersion() {
    SaveDataHelper& store = SaveDataHelper::Instance();
    try {
        SaveDataVersion old = store.GetEnum(VERSION_KEY, defaultVersion);
        SaveDataVersion current = AppVersion();
        LsDebug::Log("Old version: " + VersionText(old));
        for (SaveDataVersion member : kMembers) {
            // A stored 100 under app 20431 runs the 2.4.31 step; under app 20430 the step waits
            // for a later app.
            if (static_cast<int>(old) < static_cast<int>(member) && static_cast<int>(member) <= static_cast<int>(current)) {
                LsDebug::Log("Start upgrade version: " + VersionText(member));
                UpgradeOneVersion(member);
                old = member;
            }
        }
        LsDebug::Log("Current version: " + VersionText(current));
        store.SetEnum(VERSION_KEY, current);
    } catch (const std::exception& e) {
        // The version stays as it was, so the next launch tries again.
        LsDebug::LogError(std::string("Upgrade save data error: ") + e.what());
    }
}

void SaveDataUpgrader::UpgradeOneVersion(SaveDataVersion version) {
    // v0_1_0 is only a starting mark and has no step of its own.
    if (version != SaveDataVersion::v2_4_31) return;
    UpgradeToV2_4_31().Upgrade();
    LsDebug::LogFormat("Upgrade save data version {0} finish.", {VersionText(version)});
}

void UpgradeToV2_4_31::Upgrade() {
    // One gem per owned booster, not the booster's shop price.
    int refund = RefundBoostIfOwned("SpeedUp", 1) + RefundBoostIfOwned("LongerTurbo", 1) +
                 RefundBoostIfOwned("Invicible", 1);
    SaveDataHelper& store = SaveDataHelper::Instance();
    if (refund > 0) {
        // Two SpeedUp and one LongerTurbo in stock make a refund of 3, added to the balance and to
        // any refund still pending.
        store.SetInt("Currency_Amount", store.GetInt("Currency_Amount", 0) + refund);
        store.SetInt("PendingRefundAmount", store.GetInt("PendingRefundAmount", 0) + refund);
    }
    store.Save();
}

int UpgradeToV2_4_31::RefundBoostIfOwned(const std::string& boostSaveKey, int pricePerBoost) {
    SaveDataHelper& store = SaveDataHelper::Instance();
    int count = store.GetInt(boostSaveKey, 0);
    if (count <= 0) return 0;
    // Cleared in the call that counts it, so a second run of the step pays nothing for the same
    // stock.
    store.SetInt(boostSaveKey, 0);
    return pricePerBoost * count;
}

int UpgradeToV2_4_31::RefundSkinIfOwned(int skinId, int refundPrice) {
    SaveDataHelper& store = SaveDataHelper::Instance();
    std::string id = std::to_string(skinId);
    if (!store.GetBool("SkinUnlockState" + id, false)) return 0;
    store.SetBool("SkinUnlockState" + id, false);
    store.SetBool("SkinUnlockReady" + id, false);
    // Without a manager the skin is still locked and refunded; only the fallback to skin 0 is
    // skipped.
    if (ProgressionManager* skins = ProgressionManager::Instance()) {
        if (skins->CurrentUsedSkinIndex() == skinId) skins->SetCurrentUsedSkinIndex(0);
        if (skins->CurrentSelectedSkinIndex() == skinId) skins->SetCurrentSelectedSkinIndex(0);
    }
    return refundPrice;
}
