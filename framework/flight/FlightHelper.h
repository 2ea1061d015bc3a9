#pragma once

#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightDataMap.h"
#include "framework/flight/FlightEvents.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Larkspan {

// The process's remote configuration store (GlobalContext::Flight()). Tables load lazily from the
// cached reply written by this app version, else from the built-in copy; a download waits as text
// until ApplyNewDownloadedData (the scene loader's call at every scene load) puts it in force.
class FlightHelper {
public:
    static constexpr const char* TAG = "Flight";
    static constexpr const char* FILE_NAME = "flight.txt";

    // Debug tools learn of a download's outcome: (success, failure text or none).
    using DebugFlightCallback = std::function<void(bool, const std::optional<std::string>&)>;

    FlightHelper() = default;

    void DownloadFlight(int customFlightNumber = -1, bool forceDownload = false);
    bool HasNewDownloadedData() const { return !m_TempFlightText.empty(); }
    // Applies the waiting flight once its cache file is written. A text that does not parse, or
    // whose cache cannot be written, is dropped with one error line and the flight in force stays.
    void ApplyNewDownloadedData();

    // The current tables, loaded first when none are; none (logged) when no flight can be loaded.
    const FlightDataMap* FlightData();
    std::shared_ptr<FlightTableData> GetFlightTableData(const std::string& tableName);
    static std::shared_ptr<FlightTableData> GetTableData(const std::string& tableName);

    template <class T>
    T GetFlightValue(const std::string& tableName, const std::string& key, const std::string& column, T defaultValue,
                     bool showWarningLog = true) {
        try {
            EnsureLoaded();
            if (FlightDataMap::Entry table = m_FlightData->Find(tableName))
                return table->GetValue<T>(key, column, defaultValue, showWarningLog);
            if (showWarningLog) LsDebug::LogWarningFormat(TAG, "Table {0} doesn't exist", tableName);
            return defaultValue;
        } catch (const std::exception& e) {
            LsDebug::LogErrorFormat(TAG, "Get flight value failed: tableName = {0}, key = {1}, column = {2}, error = {3}",
                                    tableName, key, column, e.what());
            return defaultValue;
        }
    }
    template <class T>
    static T GetValue(const std::string& tableName, const std::string& key, const std::string& column, T defaultValue,
                      bool showWarningLog = true) {
        return GlobalContext::Flight().GetFlightValue<T>(tableName, key, column, std::move(defaultValue),
                                                         showWarningLog);
    }

    int FlightNumber() const { return m_FlightNumber; }
    int FlightNumberForLogging();
    int CertainFlightNumber();
    void SetCertainFlightNumber(int value);
    std::string LastUpdateHash() const;
    void SetLastUpdateHash(const std::string& value);
    int DownloadCount() const { return m_DownloadCount; }
    void SetDownloadCount(int value) { m_DownloadCount = value; }

    void LoadFlightData();
    void ReloadFlightData();
    // Both throw when the text does not parse; the tables in force then stay.
    void ParseTextFlightData(const std::string& text);
    void ParseBinaryFlightData();
    bool IsFirstLaunchOrVersionChanged() const;

    // The request callback of DownloadFlight.
    void OnFlightDownloaded(bool isSuccess, const std::string& result, const std::string& error);

    // Inside the engine's editor only: overwrites one loaded cell in memory.
    void SetFlightValue(const std::string& tableName, const std::string& key, const std::string& column,
                        const std::string& value);

    void DebugDownloadCertainFlight(DebugFlightCallback callback, int certainFlightNumber);
    void DebugDownloadDefaultFlight(DebugFlightCallback callback);

    // The cache file's path: "flight.txt" under the flight cache directory.
    static std::string CacheFilePath();

private:
    void EnsureLoaded();
    // Puts parsed tables of a downloaded or cached flight in force, with its number and hash.
    void TakeTextFlight(FlightDataMap tables, int number, const std::string& hash);
    void CallDebugCallback(bool isSuccess, const std::optional<std::string>& error);

    std::string m_TempFlightText;
    DebugFlightCallback m_DebugFlightCallback;
    int m_FlightNumberForLogging = -1;
    int m_FlightNumber = -1;
    int m_CertainFlightNumber = -1;
    std::unique_ptr<FlightDataMap> m_FlightData;
    int m_DownloadCount = 0;
};

}  // namespace Larkspan
