/*
 * Builds one rotation of promotions for each placement and hands the entries out in turn. Init has
 * the flight table load its rows; CheckData then drops those that do not suit and sorts each
 * placement by priority, and until it has run the lookups find nothing. The getters reach a
 * placement's rotation through Find and pass the result through Handed, which starts the file
 * download when asked. GetNextData moves the rotation on, while GetCurrentData and GetAppData
 * leave it where it is. The entries are the table's own objects, shared and not copied.
 */
#include "online/crosspromo/CrossPromoHelperBase.h"

#include "framework/core/GlobalContext.h"
#include "framework/core/Installed.h"
#include "framework/core/LsDebug.h"
#include "framework/util/ApplicationInfo.h"
#include "online/crosspromo/CrossPromoFlightTable.h"
#include "online/crosspromo/ICrossPromoServices.h"

#include <algorithm>

namespace Larkspan {

namespace {

constexpr const char* TAG = "CrossPromo";
constexpr const char* NOT_FOUND =
    "Can not find the cross promo data! Please check if the specific app has already been installed.";

using DeviceType = ICrossPromoServices::DeviceType;

const char* PlacementName(CrossPromoType type) {
    switch (type) {
        case CrossPromoType::TitleScreen: return "TitleScreen";
        case CrossPromoType::WinScreen: return "WinScreen";
        case CrossPromoType::Other: return "Other";
        case CrossPromoType::Interstitial: return "Interstitial";
        case CrossPromoType::Banner: return "Banner";
    }
    // Reached only by a value that none of the cases names.
    return "Unknown";
}

bool Lists(const CrossPromoData& data, CrossPromoDevice device) {
    return std::find(data.device.begin(), data.device.end(), device) != data.device.end();
}

// Unknown devices and the editor see every promotion; a phone only those listed for it.
bool SuitsDevice(const CrossPromoData& data, DeviceType type) {
    switch (type) {
        case DeviceType::iPhone: return Lists(data, CrossPromoDevice::iPhone);
        case DeviceType::iPod: return Lists(data, CrossPromoDevice::iPod);
        case DeviceType::iPad: return Lists(data, CrossPromoDevice::iPad);
        case DeviceType::Android: return Lists(data, CrossPromoDevice::GooglePlay);
        case DeviceType::Unknown:
        case DeviceType::Editor: return true;
    }
    return true;
}

}  // namespace

// Hands out the current entry until its count reaches its frequency, then steps to the next one
// and wraps at the end. With frequencies 2 for A and 1 for B the calls give A, A, B, A, A, B.
std::shared_ptr<CrossPromoData> CrossPromoHelperBase::CrossPromoInfo::GetNext() {
    if (dataList.empty()) {
        LsDebug::LogError(TAG, std::string("Can not find the cross promo data! type=") + PlacementName(crossPromoType));
        return nullptr;
    }
    // The index is ours, but the list may have been replaced under it.
    if (currentIndex < 0 || currentIndex >= static_cast<int>(dataList.size())) currentIndex = 0;
    const auto at = static_cast<std::size_t>(currentIndex);
    if (occurrencesList[at] < dataList[at]->frequency) {
        ++occurrencesList[at];
        return dataList[at];
    }
    // The count is cleared on leaving, so the entry gets its full run again when the rotation
    // comes back to it.
    occurrencesList[at] = 0;
    currentIndex = (currentIndex + 1) % static_cast<int>(dataList.size());
    // This call already hands the new entry out once, so its count starts at 1. With a single
    // entry the step lands on the same index and simply begins a new run.
    occurrencesList[static_cast<std::size_t>(currentIndex)] = 1;
    return dataList[static_cast<std::size_t>(currentIndex)];
}

bool CrossPromoHelperBase::EnableCrossPromo() const { return GlobalContext::Environment().EnableCrossPromoHelper(); }

// False while no services are installed, since nothing can then tell the system version.
bool CrossPromoHelperBase::IsSupportMinimumAndroidApiLevel() const {
    const ICrossPromoServices* services = Installed<ICrossPromoServices>::Get();
    return services && services->IsOsVersionGreaterThanOrEqual("21");
}

// The table has to load first because CheckData reads its list. When switched off, the map is left
// as it was.
void CrossPromoHelperBase::Init() {
    if (!EnableCrossPromo()) return;
    CrossPromoFlightTable::Instance().LoadFlightData();
    CheckData();
}

void CrossPromoHelperBase::CheckData() {
    // Pointers returned by Find lead into this map and are dead after the clear. Every index and
    // count starts over too.
    crossPromoInfoMap.clear();
    const ICrossPromoServices* services = Installed<ICrossPromoServices>::Get();
    // Without services the device counts as the editor: every promotion suits it, and the
    // installed check below is skipped.
    const DeviceType deviceType = services ? services->GetDeviceType() : DeviceType::Editor;
    const std::string ownApp = ApplicationInfo::BundleId();
    for (const std::shared_ptr<CrossPromoData>& data : CrossPromoFlightTable::Instance().CrossPromoDataList()) {
        // A frequency of 0 takes a row out of the rotation altogether.
        if (!data || data->frequency == 0) continue;
        if (data->appName == ownApp) continue;
        if (!SuitsDevice(*data, deviceType)) continue;
        if (services && services->IsAppInstalled(data->verifySchema)) continue;
        // The placement is created only once a row has passed every check, so one without
        // promotions has no key and Find reports it.
        CrossPromoInfo& info = crossPromoInfoMap[data->type];
        info.crossPromoType = data->type;
        // The "=" and "&" inside the referrer are escaped as %3D and %26, so they stay part of
        // that one parameter. The text starts with "&", so the address must already hold a query.
        data->clickUrl += "&referrer=utm_source%3D" + ownApp + "%26utm_medium%3Dcross_promo";
        info.dataList.push_back(data);
        // Runs parallel to dataList: GetNext uses one index for both, so they must grow together.
        info.occurrencesList.push_back(0);
    }
    for (auto& [type, info] : crossPromoInfoMap) {
        // Only the entries are sorted, which is sound because all counts are still 0. Equal
        // priorities keep the order of the table.
        std::stable_sort(info.dataList.begin(), info.dataList.end(),
                         [](const auto& a, const auto& b) { return a->priority > b->priority; });
    }
}

CrossPromoHelperBase::CrossPromoInfo* CrossPromoHelperBase::Find(CrossPromoType crossPromoType) {
    auto it = crossPromoInfoMap.find(crossPromoType);
    if (it == crossPromoInfoMap.end()) {
        LsDebug::LogWarning(TAG, NOT_FOUND);
        return nullptr;
    }
    return &it->second;
}

std::shared_ptr<CrossPromoData> CrossPromoHelperBase::Handed(std::shared_ptr<CrossPromoData> data, bool autoDownloadVideo) {
    if (data && autoDownloadVideo) data->DownloadFile();
    return data;
}

// Looks an app up by its id without touching the rotation; an app that is not listed gives null
// without a log line.
std::shared_ptr<CrossPromoData> CrossPromoHelperBase::GetAppData(CrossPromoType crossPromoType,
                                                                 const std::string& appBundleId, bool autoDownloadVideo) {
    CrossPromoInfo* info = Find(crossPromoType);
    if (!info) return nullptr;
    for (const auto& data : info->dataList)
        if (data->appName == appBundleId) return Handed(data, autoDownloadVideo);
    return nullptr;
}

// Before the first GetNextData this is entry 0, the same one that GetNextData will hand out first.
std::shared_ptr<CrossPromoData> CrossPromoHelperBase::GetCurrentData(CrossPromoType crossPromoType, bool autoDownloadVideo) {
    CrossPromoInfo* info = Find(crossPromoType);
    if (!info || info->currentIndex < 0 || info->currentIndex >= static_cast<int>(info->dataList.size())) return nullptr;
    return Handed(info->dataList[static_cast<std::size_t>(info->currentIndex)], autoDownloadVideo);
}

std::shared_ptr<CrossPromoData> CrossPromoHelperBase::GetNextData(CrossPromoType crossPromoType, bool autoDownloadVideo) {
    CrossPromoInfo* info = Find(crossPromoType);
    if (!info) return nullptr;
    return Handed(info->GetNext(), autoDownloadVideo);
}

}  // namespace Larkspan
