/*
 * Fetches the table of promoted apps, caches its text on disk and turns its rows into
 * CrossPromoData objects. A downloaded reply replaces the tables in memory and then the cache
 * file; without a download, the first FlightData call loads the cache, or the built-in copy when
 * the cache is absent or unreadable. The hash kept in the settings belongs to the last text table
 * parsed and tells the server what the device already has. Both sources end in
 * ParseCrossPromoData, which rebuilds the list.
 */
#include "online/crosspromo/CrossPromoFlightTable.h"

#include "engine/io/Resources.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightServerResponseParser.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/HttpRequest.h"
#include "framework/save/SaveKeys.h"
#include "framework/util/ApplicationInfo.h"

namespace Larkspan {

void CrossPromoFlightTable::DownloadFlight() {
    FormFields fields{{"appName", APP_NAME}, {"udid", ApplicationInfo::Udid()}, {"version", VERSION}, {"flight", FLIGHT}};
    // With the hash the server can answer "skip" instead of sending the whole table again.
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
    // A failed request leaves the tables, list and cache as they were; listeners get the error
    // through the event.
    if (!isSuccess) {
        EventCenter::PostEvent(OnCrossPromoDownloadedEvent(false, error));
        // Replies are logged by their length only.
        LsDebug::LogErrorFormat(TAG, "OnFetchCrossPromoFinished: Error! result length = {0}, error = {1}",
                                static_cast<long long>(result.size()), error);
        return;
    }
    m_DownloadedText = result;
    try {
        // The text is searched for exactly this spelling; a space after the colon would not match,
        // and the reply would be parsed as a table. A skip counts as success and changes neither
        // the tables nor the cache.
        if (GlobalContext::Environment().enableFlightLastHash && result.find(R"({"status":"skip"})") != std::string::npos) {
            LsDebug::Debug(TAG, "Cross Promo flight skip download");
            EventCenter::PostEvent(OnCrossPromoDownloadedEvent(true, "Cross Promo flight skip download"));
            return;
        }
        // Parsing comes before saving: a reply that makes the parser throw goes to the handler
        // below and never overwrites the last good cache file.
        ParseTextFlightData(result);
        FileHelper::SaveFile(Paths::FlightCacheDirectory(), FILE_NAME, result, false);
        // Writes out the hash set during parsing, once the text it describes has been handed to
        // the cache.
        engine::Settings::save();
        LsDebug::Debug(TAG, "Cross Promo flight downloaded");
        // Inside the editor the newest table becomes the copy the next build ships with.
        if (engine::Application::identity().platform == engine::Platform::Editor) {
            FileHelper::SaveFile(Paths::FlightBinaryDirectory(), FILE_NAME, result, false);
            LsDebug::LogFormat(TAG, "Default cross promo flight updated @ {0}", Paths::Combine(Paths::FlightBinaryDirectory(), FILE_NAME));
        }
        // Posted last, so listeners that read the table from this event already see the new rows.
        EventCenter::PostEvent(OnCrossPromoDownloadedEvent(true, ""));
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, "OnFetchCrossPromoFinished: result length = {0}, error = {1}",
                                static_cast<long long>(result.size()), LsDebug::Reason(e));
    }
}

void CrossPromoFlightTable::LoadFlightData() {
    if (!FileHelper::IsFileExist(Paths::FlightCacheDirectory(), FILE_NAME)) {
        ParseBinaryFlightData();
        return;
    }
    try {
        // A file that cannot be read becomes empty text and is left to the parser like any other
        // content.
        ParseTextFlightData(FileHelper::LoadFile(Paths::FlightCacheDirectory(), FILE_NAME, false).value_or(""));
    } catch (const std::exception& e) {
        // A cache damaged on disk would leave no promotions at all; the built-in copy stands in.
        LsDebug::LogErrorFormat(TAG, "Cached cross promo flight unreadable, using the built-in copy: {0}",
                                LsDebug::Reason(e));
        ParseBinaryFlightData();
    }
}

void CrossPromoFlightTable::ParseTextFlightData(const std::string& text) {
    std::string hash;
    // Parsed into a local first: if this throws, flightData and the stored hash both keep their
    // former values.
    FlightDataMap tables = FlightServerResponseParser::ParseFlightNoPrimaryKey(text, hash);
    flightData = std::move(tables);
    engine::Settings::setString(SaveKeys::CROSS_PROMO_LAST_UPDATE_HASH, hash);
    ParseCrossPromoData();
}

void CrossPromoFlightTable::ParseBinaryFlightData() {
    LsDebug::Log(TAG, "use cross promo binary flight");
    const std::optional<std::string> text = engine::Resources::loadText(BUILT_IN_RESOURCE);
    // A missing or empty resource leaves flightData as it is; on a first load it stays unset, and
    // FlightData then supplies an empty map.
    if (!text || text->empty()) {
        LsDebug::LogError(TAG, "Cross Promo flight data is not available");
        return;
    }
    try {
        // This hash is dropped, so the setting only ever describes a text table, not the built-in
        // one.
        std::string hash;
        flightData = FlightServerResponseParser::ParseFlightNoPrimaryKey(*text, hash);
    } catch (const std::exception& e) {
        LsDebug::LogError(TAG, std::string("Cross Promo flight data is not available: ") + e.what());
        return;
    }
    ParseCrossPromoData();
}

void CrossPromoFlightTable::ParseCrossPromoData() {
    if (!flightData) return;
    FlightDataMap::Entry games = flightData->Find(GAMES_TABLE);
    // The list is cleared only after the games table is found; a reply without that table keeps
    // the promotions already loaded.
    if (!games) return;
    // Rows held by nobody else are destroyed here, which also aborts their downloads; a caller
    // that still holds a shared pointer keeps its old row working.
    crossPromoDataList.clear();
    for (const FlightRowData& row : *games) {
        // Caught per row, so one unreadable row out of ten costs that row and the other nine are
        // still listed.
        try {
            crossPromoDataList.push_back(std::make_shared<CrossPromoData>(row.Key(), row));
        } catch (const std::exception& e) {
            LsDebug::LogError(TAG, "ParseCrossPromo: error=" + LsDebug::Reason(e));
        }
    }
}

const FlightDataMap& CrossPromoFlightTable::FlightData() {
    if (!flightData) LoadFlightData();
    // An empty map stands in when nothing could be loaded, so the returned reference is valid. As
    // flightData is then set, later calls do not try to load again; a successful download still
    // replaces it.
    if (!flightData) flightData.emplace();
    return *flightData;
}

}  // namespace Larkspan
