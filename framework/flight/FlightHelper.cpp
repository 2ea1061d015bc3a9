/*
 * Downloads the app's configuration tables, keeps one flight in force and answers table lookups
 * from it. A reply runs from DownloadFlight through OnFlightDownloaded to ApplyNewDownloadedData,
 * which parses, caches and installs it, or it waits as text when auto-apply is off. Lookups go
 * through EnsureLoaded, which on first use reads the cache file or else the built-in copy.
 * Settings link one run to the next: the stored hash goes out with later downloads, and the stored
 * app version decides whether the cache may be used.
 */
#include "framework/flight/FlightHelper.h"

#include "framework/core/EventCenter.h"
#include "framework/core/TrellisConsts.h"
#include "framework/flight/FlightServerResponseParser.h"
#include "framework/http/HttpRequest.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "framework/save/SaveKeys.h"
#include "framework/util/ApplicationInfo.h"

#include "engine/io/Resources.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"

#include <stdexcept>

namespace Larkspan {

namespace {

bool isDebugBuild() { return GlobalContext::Environment().IsDebugBuild(); }
bool inEditor() { return engine::Application::identity().platform == engine::Platform::Editor; }

}  // namespace

std::string FlightHelper::CacheFilePath() { return Paths::Combine(Paths::FlightCacheDirectory(), FILE_NAME); }

void FlightHelper::DownloadFlight(int customFlightNumber, bool forceDownload) {
    const EnvironmentVariables& environment = GlobalContext::Environment();
    PlatformData platform = environment.CurrentPlatform();
    FormFields fields;
    fields.Add("appName", platform.appName);
    fields.Add("version", ApplicationInfo::Version());
    fields.Add("udid", ApplicationInfo::Udid());
    std::string flight;
    // In both numbers -1 means "not given", and the argument beats the stored choice. With 12
    // stored, an argument of 7 sends "7" and an argument of -1 sends "12"; with neither set, the
    // build type picks "test" or "live".
    if (customFlightNumber != -1)
        flight = std::to_string(customFlightNumber);
    else if (CertainFlightNumber() != -1)
        flight = std::to_string(CertainFlightNumber());
    else
        flight = environment.IsDebugBuild() ? "test" : "live";
    fields.Add("flight", flight);
    // A forced download leaves the hash out, so the server has nothing to compare and no ground to
    // answer "skip".
    if (environment.enableFlightLastHash && !forceDownload) fields.Add("lastUpdateHash", LastUpdateHash());

    // The callback captures this, so the helper must outlive the request.
    HttpRequest::Request(
        TrellisConsts::API_FLIGHT2_GET_DATA(), fields, platform,
        [this](bool isSuccess, const std::string& result, const std::string& error) {
            OnFlightDownloaded(isSuccess, result, error);
        },
        HttpRequest::REQUEST_TIME_OUT, true, false);
}

void FlightHelper::OnFlightDownloaded(bool isSuccess, const std::string& result, const std::string& error) {
    // Counts every reply, failed and skipped ones included.
    ++m_DownloadCount;
    if (!isSuccess) {
        EventCenter::PostEvent(OnFlightDownloadedEvent(false, m_FlightNumber, error));
        LsDebug::LogErrorFormat(TAG, "Download flight failed: {0}", error);
        return;
    }
    try {
        // The server's answer that the hash we sent is still current.
        if (GlobalContext::Environment().enableFlightLastHash && result.find("{\"status\":\"skip\"}") != std::string::npos) {
            LsDebug::Debug(TAG, "Flight skip download");
            EventCenter::PostEvent(OnFlightDownloadedEvent(true, m_FlightNumber, "Flight skip download"));
            if (isDebugBuild()) CallDebugCallback(true, std::nullopt);
            return;
        }
        // One slot holds the waiting text, so a newer reply replaces one not yet applied. With
        // auto-apply off it stays here until ApplyNewDownloadedData is called.
        m_TempFlightText = result;
        if (GlobalContext::Environment().autoApplyDownloadedFlight)
            ApplyNewDownloadedData();
        else
            EventCenter::PostEvent(OnFlightDownloadedEvent(true, -2, ""));
    } catch (const std::exception& e) {
        if (isDebugBuild()) CallDebugCallback(false, std::string(e.what()));
        // The reply's length only: the body is the whole configuration.
        LsDebug::LogErrorFormat(TAG, "Flight download failed, error = {0}, result length = {1}", LsDebug::Reason(e),
                                static_cast<long long>(result.size()));
    }
}

// The order is parse, write the cache, then take over. Parsing works on local copies, so a failure
// in either of the first two steps leaves the tables, number and hash in force as they were.
void FlightHelper::ApplyNewDownloadedData() {
    // Empty means no flight is waiting; a call after an earlier one applied or dropped the text
    // ends here.
    if (m_TempFlightText.empty()) return;
    int number = m_FlightNumber;
    std::string hash;
    FlightDataMap tables;
    try {
        tables = FlightServerResponseParser::ParseFlight(m_TempFlightText, number, hash);
    } catch (const std::exception& e) {
        // Dropped at once: kept waiting, the same bad text was retried and logged at every scene load.
        m_TempFlightText.clear();
        LsDebug::LogErrorFormat(TAG, "Apply downloaded flight failed, the flight is dropped: {0}", e.what());
        if (isDebugBuild()) CallDebugCallback(false, std::string(e.what()));
        return;
    }
    if (!FileHelper::SaveFile(Paths::FlightCacheDirectory(), FILE_NAME, m_TempFlightText, false)) {
        // Nothing is taken: with the new hash stored and the old cache on disk, the server would
        // answer every later download that the cached flight is current.
        m_TempFlightText.clear();
        LsDebug::LogError(TAG, "Apply downloaded flight failed, the flight cache could not be written");
        EventCenter::PostEvent(OnFlightDownloadedEvent(false, m_FlightNumber, "Flight cache could not be written"));
        if (isDebugBuild()) CallDebugCallback(false, std::string("Flight cache could not be written"));
        return;
    }
    TakeTextFlight(std::move(tables), number, hash);
    // LoadFlightData accepts the cache only when this version equals the running one. Without this
    // line the next start would pass over the file just written and use the built-in copy.
    engine::Settings::setString(SaveKeys::LAST_FLIGHT_APP_VERSION, ApplicationInfo::Version());
    engine::Settings::save();
    LsDebug::DebugFormat(TAG, "Flight #{0} downloaded", m_FlightNumber);
    // Both events follow the takeover, so their listeners already read the new tables and number.
    EventCenter::PostEvent(OnFlightDownloadedEvent(true, m_FlightNumber, ""));
    EventCenter::PostEvent<OnFlightUpdateEvent>();
    if (inEditor()) {
        // A build carries the last flight a developer applied.
        FileHelper::SaveFile(Paths::FlightBinaryDirectory(), FILE_NAME, m_TempFlightText, false);
        LsDebug::LogFormat(TAG, "Default flight updated @ {0}", Paths::FlightBinaryDirectory() + "/" + FILE_NAME);
    }
    if (isDebugBuild()) CallDebugCallback(true, std::nullopt);
    // Cleared only now because the editor branch above still writes from this text.
    m_TempFlightText.clear();
}

// Loading can end without tables when the built-in resource is missing, hence the second check.
// The pointer then stays null, so each later lookup tries the load again.
void FlightHelper::EnsureLoaded() {
    if (!m_FlightData) LoadFlightData();
    if (!m_FlightData) throw std::runtime_error("Flight data is not available");
}

// Returns null when loading fails. The map belongs to the helper and is destroyed when another
// flight is applied or reloaded, so callers must not keep the pointer; a table from
// GetFlightTableData is shared and lives on.
const FlightDataMap* FlightHelper::FlightData() {
    try {
        EnsureLoaded();
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, "Load flight data failed, error = {0}", e.what());
    }
    return m_FlightData.get();
}

std::shared_ptr<FlightTableData> FlightHelper::GetFlightTableData(const std::string& tableName) {
    try {
        EnsureLoaded();
        FlightDataMap::Entry table = m_FlightData->Find(tableName);
        if (!table) LsDebug::LogWarningFormat(TAG, "Table {0} doesn't exist", tableName);
        return table;
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, "Get flight table {0} failed, error = {1}", tableName, e.what());
        return nullptr;
    }
}

std::shared_ptr<FlightTableData> FlightHelper::GetTableData(const std::string& tableName) {
    return GlobalContext::Flight().GetFlightTableData(tableName);
}

void FlightHelper::LoadFlightData() {
    // An existing cache file is not enough: if the stored version is 1.4 and the app is now 1.5,
    // the built-in copy is loaded.
    if (!FileHelper::IsFileExist(Paths::FlightCacheDirectory(), FILE_NAME) || IsFirstLaunchOrVersionChanged()) {
        ParseBinaryFlightData();
        return;
    }
    try {
        // A file that yields no value reaches the parser as empty text; only an exception leads on
        // to the built-in copy.
        ParseTextFlightData(FileHelper::LoadFile(Paths::FlightCacheDirectory(), FILE_NAME, false).value_or(""));
    } catch (const std::exception& e) {
        // A cache damaged on disk would otherwise leave the run without any table until the next
        // applied download; the built-in copy stands in.
        LsDebug::LogErrorFormat(TAG, "Cached flight unreadable, using the built-in copy: {0}", e.what());
        ParseBinaryFlightData();
    }
}

void FlightHelper::ReloadFlightData() {
    // The old tables go first, so if neither copy loads the helper is left with none until a later
    // lookup succeeds in loading.
    m_FlightData.reset();
    LoadFlightData();
}

void FlightHelper::ParseTextFlightData(const std::string& text) {
    // Parsed aside and taken over whole, so a text that fails halfway leaves the tables and the
    // flight number of the flight in force.
    int number = m_FlightNumber;
    std::string hash;
    FlightDataMap tables = FlightServerResponseParser::ParseFlight(text, number, hash);
    TakeTextFlight(std::move(tables), number, hash);
}

// Shared by the cache load and the applied download, so tables, number and hash change together.
// The hash stored here is the one DownloadFlight sends next time.
void FlightHelper::TakeTextFlight(FlightDataMap tables, int number, const std::string& hash) {
    m_FlightData = std::make_unique<FlightDataMap>(std::move(tables));
    m_FlightNumber = number;
    m_FlightNumberForLogging = number;
    engine::Settings::setInt(SaveKeys::CURRENT_FLIGHT_NUMBER_FOR_LOGGING, number);
    SetLastUpdateHash(hash);
}

void FlightHelper::ParseBinaryFlightData() {
    LsDebug::Log(TAG, "use binary flight");
    std::optional<std::string> text = engine::Resources::loadText("flight");
    if (!text || text->empty()) {
        LsDebug::LogError(TAG, "Flight data is not available");
        return;
    }
    int number = m_FlightNumber;
    std::string hash;  // the built-in copy's hash is not stored
    FlightDataMap tables = FlightServerResponseParser::ParseFlight(*text, number, hash);
    m_FlightData = std::make_unique<FlightDataMap>(std::move(tables));
    m_FlightNumber = number;
    // Logging reports 0 for the built-in copy, while m_FlightNumber takes the number its text
    // gives.
    m_FlightNumberForLogging = 0;
    engine::Settings::setInt(SaveKeys::CURRENT_FLIGHT_NUMBER_FOR_LOGGING, 0);
}

bool FlightHelper::IsFirstLaunchOrVersionChanged() const {
    // The key is written when a downloaded flight is applied, so before the first one the built-in
    // copy is chosen.
    if (!engine::Settings::hasKey(SaveKeys::LAST_FLIGHT_APP_VERSION)) return true;
    return engine::Settings::getString(SaveKeys::LAST_FLIGHT_APP_VERSION) != ApplicationInfo::Version();
}

int FlightHelper::FlightNumberForLogging() {
    if (isDebugBuild()) return -1;
    // While the field is -1 the stored setting answers, so the number from an earlier run is known
    // before any table is loaded.
    if (m_FlightNumberForLogging != -1) return m_FlightNumberForLogging;
    m_FlightNumberForLogging = engine::Settings::getInt(SaveKeys::CURRENT_FLIGHT_NUMBER_FOR_LOGGING, -1);
    return m_FlightNumberForLogging;
}

int FlightHelper::CertainFlightNumber() {
    if (m_CertainFlightNumber != -1) return m_CertainFlightNumber;
    m_CertainFlightNumber =
        engine::Settings::getInt(std::string(SaveKeys::DEBUG_FLIGHT_NUMBER) + ApplicationInfo::Version(), -1);
    return m_CertainFlightNumber;
}

void FlightHelper::SetCertainFlightNumber(int value) {
    // Field and setting must change together: with -1 in the field alone, CertainFlightNumber
    // would read the old number back from the settings.
    m_CertainFlightNumber = value;
    engine::Settings::setInt(std::string(SaveKeys::DEBUG_FLIGHT_NUMBER) + ApplicationInfo::Version(), value);
}

std::string FlightHelper::LastUpdateHash() const { return engine::Settings::getString(SaveKeys::LAST_UPDATE_HASH, ""); }

void FlightHelper::SetLastUpdateHash(const std::string& value) {
    engine::Settings::setString(SaveKeys::LAST_UPDATE_HASH, value);
}

void FlightHelper::SetFlightValue(const std::string& tableName, const std::string& key, const std::string& column,
                                  const std::string& value) {
    // Outside the editor the call does nothing. In the editor it changes the shared table object,
    // so everyone holding that table sees the new value; nothing here writes it to the cache file.
    if (!inEditor()) return;
    try {
        EnsureLoaded();
        FlightDataMap::Entry table = m_FlightData->Find(tableName);
        if (!table) {
            LsDebug::LogErrorFormat(TAG, "Table {0} doesn't exist", tableName);
            return;
        }
        table->SetValue(key, column, value);
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, "Set flight value failed: tableName = {0}, key = {1}, column = {2}, error = {3}",
                                tableName, key, column, e.what());
    }
}

void FlightHelper::DebugDownloadCertainFlight(DebugFlightCallback callback, int certainFlightNumber) {
    // Must come before the download, because DownloadFlight is called with -1 and picks the number
    // up from here.
    SetCertainFlightNumber(certainFlightNumber);
    m_DebugFlightCallback = std::move(callback);
    DownloadFlight(-1, false);
}

void FlightHelper::DebugDownloadDefaultFlight(DebugFlightCallback callback) {
    m_DebugFlightCallback = std::move(callback);
    DownloadFlight(-1, false);
}

void FlightHelper::CallDebugCallback(bool isSuccess, const std::optional<std::string>& error) {
    // The slot is emptied before the call, so each callback runs at most once, and one that starts
    // another debug download can install its successor without having it wiped afterwards.
    DebugFlightCallback once = std::move(m_DebugFlightCallback);
    m_DebugFlightCallback = nullptr;
    if (once) once(isSuccess, error);
}

}  // namespace Larkspan
