#pragma once

#include "framework/core/IEvent.h"

#include <string>
#include <utility>

namespace Larkspan {

// Posted after each flight download reply. flightNumber -2: a downloaded flight waits for the
// next scene load.
struct OnFlightDownloadedEvent : IEventWithData {
    OnFlightDownloadedEvent(bool IsSuccess, int inputFlightNumber, std::string Error)
        : isSuccess(IsSuccess), flightNumber(inputFlightNumber), error(std::move(Error)) {}

    bool isSuccess;
    int flightNumber;
    std::string error;
};

// Posted right after a downloaded flight has been applied; the new tables are already in place.
struct OnFlightUpdateEvent : IEvent {};

}  // namespace Larkspan
