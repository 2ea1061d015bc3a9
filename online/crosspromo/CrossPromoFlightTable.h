#pragma once

#include "engine/routine/Routine.h"
#include "framework/core/IEvent.h"
#include "framework/core/Singleton.h"
#include "framework/flight/FlightDataMap.h"
#include "online/crosspromo/CrossPromoData.h"

#include <memory>
#include <string>
#include <vector>

namespace Larkspan {

struct OnCrossPromoDownloadedEvent : IEventWithData {
    OnCrossPromoDownloadedEvent(bool IsSuccess, std::string Error) : isSuccess(IsSuccess), error(std::move(Error)) {}
    bool isSuccess;
    std::string error;
};

// The cross-promotion table, downloaded from the flight endpoint at start-up when the
// configuration asks for it, cached in "crossPromoFlight.txt" and else read from the built-in
// copy; the rows of its table "games" become the promotions.
class CrossPromoFlightTable : public Singleton<CrossPromoFlightTable> {
public:
    static constexpr const char* TAG = "CrossPromo";
    static constexpr const char* FILE_NAME = "crossPromoFlight.txt";
    static constexpr const char* BUILT_IN_RESOURCE = "crossPromoFlight";
    static constexpr const char* GAMES_TABLE = "games";
    static constexpr const char* APP_NAME = "platform.vaDarov";
    static constexpr const char* VERSION = "2.0";
    static constexpr const char* FLIGHT = "live";

    void DownloadFlight();
    void OnFlightDownloaded(bool isSuccess, const std::string& result, const std::string& error);

    // The cached file when there is one, else the built-in copy.
    void LoadFlightData();
    // Throws when the text does not parse; the tables in force then stay.
    void ParseTextFlightData(const std::string& text);
    void ParseBinaryFlightData();
    void ParseCrossPromoData();

    const FlightDataMap& FlightData();
    const std::vector<std::shared_ptr<CrossPromoData>>& CrossPromoDataList() const { return crossPromoDataList; }

    // The last reply body, "" until one arrived.
    const std::string& DownloadedText() const { return m_DownloadedText; }
    bool IsDownloading() const { return m_Request.running(); }

private:
    std::vector<std::shared_ptr<CrossPromoData>> crossPromoDataList;
    std::optional<FlightDataMap> flightData;
    engine::RoutineHandle m_Request;
    std::string m_DownloadedText;
};

}  // namespace Larkspan
