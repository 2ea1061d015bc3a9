/*
 * Turns the two status enums into fixed English words; the returned literals live as long as the
 * program, so callers never free them.
 */
#include "online/cloudsave/IGamesService.h"

namespace Larkspan {

const char* IGamesService::StatusName(SignInStatus status) {
    switch (status) {
        case SignInStatus::Success: return "Success";
        case SignInStatus::Canceled: return "Canceled";
        case SignInStatus::InternalError: return "InternalError";
        case SignInStatus::NotAvailable: return "NotAvailable";
    }
    // Reached only by a number outside the enum, for example 9 cast to it. With no default label,
    // a compiler can still warn when a new status lacks its case.
    return "Unknown";
}

const char* IGamesService::StatusName(SavedGameRequestStatus status) {
    switch (status) {
        case SavedGameRequestStatus::Success: return "Success";
        case SavedGameRequestStatus::TimeoutError: return "TimeoutError";
        case SavedGameRequestStatus::InternalError: return "InternalError";
        case SavedGameRequestStatus::AuthenticationError: return "AuthenticationError";
        case SavedGameRequestStatus::BadInputError: return "BadInputError";
    }
    return "Unknown";
}

}  // namespace Larkspan
