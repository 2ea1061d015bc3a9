#include "online/crosspromo/CrossPromoFlightTable.h"

#include "engine/settings/Settings.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/HttpRequest.h"
#include "framework/save/SaveKeys.h"
#include "framework/util/ApplicationInfo.h"

namespace Larkspan {

void CrossPromoFlightTable::DownloadFlight() {
    FormFields fields{{"appName", APP_NAME}, {"udid", ApplicationInfo::Udid()}, {"version", VERSION}, {"flight", FLIGHT}};
    if (GlobalContext::Environment().enableFlightLastHash)
        fields.Add("lastUpdateHash", engine::Settings::getString(SaveKeys::CROSS_PROMO_LAST_UPDATE_HASH));
    m_Request = HttpRequest::Request(
        TrellisConsts::API_FLIGHT2_GET_DATA(), fields, GlobalContext::Environment().CurrentPlatform(),
        [](bool isSuccess, const std::string& result, const std::string& error) {
            CrossPromoFlightTable::Instance().OnFlightDownloaded(isSuccess, result, error);
        },
        HttpRequest::REQUEST_TIME_OUT);
}

void CrossPromoFlightTable::OnFlightDownloaded(bool isSuccess, const std::string& result, const std::string& error) {
    if (!isSuccess) {
        LsDebug::LogError(TAG, "Download cross promo flight failed: error = " + error);
        return;
    }
    m_DownloadedText = result;
}

}  // namespace Larkspan
