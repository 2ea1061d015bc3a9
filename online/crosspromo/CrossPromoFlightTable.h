#pragma once

#include "engine/routine/Routine.h"
#include "framework/core/Singleton.h"

#include <string>

namespace Larkspan {

// The cross-promotion table, downloaded from the flight endpoint at start-up when the
// configuration asks for it. This side starts the request and keeps the reply for the table.
class CrossPromoFlightTable : public Singleton<CrossPromoFlightTable> {
public:
    static constexpr const char* TAG = "CrossPromo";
    static constexpr const char* APP_NAME = "platform.vaDarov";
    static constexpr const char* VERSION = "2.0";
    static constexpr const char* FLIGHT = "live";

    void DownloadFlight();
    void OnFlightDownloaded(bool isSuccess, const std::string& result, const std::string& error);

    // The last reply body, "" until one arrived.
    const std::string& DownloadedText() const { return m_DownloadedText; }
    bool IsDownloading() const { return m_Request.running(); }

private:
    engine::RoutineHandle m_Request;
    std::string m_DownloadedText;
};

}  // namespace Larkspan
