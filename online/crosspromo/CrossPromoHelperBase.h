#pragma once

#include "framework/core/Singleton.h"
#include "online/crosspromo/CrossPromoData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Larkspan {

// The promotions of the table that suit this device and are not installed, one rotation per
// placement: each entry is handed out as many times in a row as its frequency, the highest
// priority first.
class CrossPromoHelperBase {
public:
    struct CrossPromoInfo {
        CrossPromoType crossPromoType = CrossPromoType::TitleScreen;
        std::vector<std::shared_ptr<CrossPromoData>> dataList;
        std::vector<int> occurrencesList;
        int currentIndex = 0;

        std::shared_ptr<CrossPromoData> GetNext();
    };

    virtual ~CrossPromoHelperBase() = default;

    virtual bool EnableCrossPromo() const;
    virtual bool IsSupportMinimumAndroidApiLevel() const;
    virtual void Initialize() {}
    // Loads the table (cache or built-in copy) and rebuilds the rotations, when switched on.
    virtual void Init();
    virtual void CheckData();
    virtual std::shared_ptr<CrossPromoData> GetAppData(CrossPromoType crossPromoType, const std::string& appBundleId,
                                                       bool autoDownloadVideo);
    virtual std::shared_ptr<CrossPromoData> GetCurrentData(CrossPromoType crossPromoType, bool autoDownloadVideo);
    virtual std::shared_ptr<CrossPromoData> GetNextData(CrossPromoType crossPromoType, bool autoDownloadVideo);

    const std::map<CrossPromoType, CrossPromoInfo>& InfoMap() const { return crossPromoInfoMap; }

protected:
    // The placement's rotation; none (logged) when it has none.
    CrossPromoInfo* Find(CrossPromoType crossPromoType);
    static std::shared_ptr<CrossPromoData> Handed(std::shared_ptr<CrossPromoData> data, bool autoDownloadVideo);

    std::map<CrossPromoType, CrossPromoInfo> crossPromoInfoMap;
};

// The game's one cross-promotion helper, made on first use.
class CrossPromoHelper : public CrossPromoHelperBase, public Singleton<CrossPromoHelper> {
public:
    using Singleton<CrossPromoHelper>::Instance;
    void Initialize() override {}
    void Init() override { CrossPromoHelperBase::Init(); }
};

}  // namespace Larkspan
