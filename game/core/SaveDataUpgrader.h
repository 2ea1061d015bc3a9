#pragma once

#include "engine/value/EnumNames.h"
#include "framework/core/Singleton.h"

#include <string>

// Versions as major * 10000 + minor * 100 + patch. The members are the versions with an upgrade
// step, and the mark of the oldest save; ascending order is the order of the steps.
enum class SaveDataVersion : int {
    v0_1_0 = 100,
    v2_4_31 = 20431,
};
LS_ENUM_NAMES(SaveDataVersion, {SaveDataVersion::v0_1_0, "v0_1_0"}, {SaveDataVersion::v2_4_31, "v2_4_31"})

// One upgrade step of the local save.
class Upgrader {
public:
    virtual ~Upgrader() = default;
    virtual void Upgrade() = 0;
};

// 2.4.31 took the boosters out of the shop: every owned booster goes back as one gem, and the
// refund waits under "PendingRefundAmount" for the game scene to announce it.
class UpgradeToV2_4_31 : public Upgrader {
public:
    void Upgrade() override;
    static int RefundBoostIfOwned(const std::string& boostSaveKey, int pricePerBoost);
    // No caller: kept with the step for a skin taken out of the catalogue.
    static int RefundSkinIfOwned(int skinId, int refundPrice);
};

// Brings a save written by an older app up to the running app's version, one step per version
// between the stored one and the app's, then stores the app's version under "SaveData_Version".
class SaveDataUpgrader : public Larkspan::Singleton<SaveDataUpgrader> {
public:
    static constexpr const char* VERSION_KEY = "SaveData_Version";

    // 0 for a text of fewer than three dot-separated numbers (which disables upgrades).
    static int StringToSaveDataVersionValue(const std::string& versionString);
    static SaveDataVersion StringToSaveDataVersion(const std::string& versionString);

    void Initialize() override;
    bool NeedUpgradeData();
    void UpgradeToLatestVersion();
    void UpgradeOneVersion(SaveDataVersion version);

    SaveDataVersion defaultVersion = SaveDataVersion::v0_1_0;

private:
    static SaveDataVersion AppVersion();
};
