/*
 * Plain records that carry the outcome of one mediation start attempt from the SDK-specific
 * initializer to the callbacks given to MediationInitializer. Default-constructed ones hold empty
 * texts, zero counts and a false IsReinit.
 */
#pragma once

#include <string>

namespace Larkspan::Ads {

// How a mediation SDK's start went; the adapter fields come from what the SDK reports.
struct MediationInitializationSuccessResult {
    MediationInitializationSuccessResult() = default;
    // The two counts and the last four texts are neighbours of the same type, so swapped arguments
    // still compile; keep to the order of the fields below.
    MediationInitializationSuccessResult(std::string mediation, bool isReinit, int numberOfAdapters,
                                         int numberOfAdaptersReady, std::string adapterLatencies,
                                         std::string failedAdapters, std::string failedAdapterDescriptions,
                                         std::string failedAdapterStates)
        : Mediation(std::move(mediation)),
          IsReinit(isReinit),
          NumberOfAdapters(numberOfAdapters),
          NumberOfAdaptersReady(numberOfAdaptersReady),
          AdapterLatencies(std::move(adapterLatencies)),
          FailedAdapters(std::move(failedAdapters)),
          FailedAdapterDescriptions(std::move(failedAdapterDescriptions)),
          FailedAdapterStates(std::move(failedAdapterStates)) {}

    // Inside this struct the name means this text and hides the Mediation type of the namespace.
    std::string Mediation;
    // A failure was reported before this result.
    bool IsReinit = false;
    int NumberOfAdapters = 0;
    int NumberOfAdaptersReady = 0;
    std::string AdapterLatencies;
    std::string FailedAdapters;
    std::string FailedAdapterDescriptions;
    std::string FailedAdapterStates;
};

struct MediationInitializationFailedResult {
    MediationInitializationFailedResult() = default;
    MediationInitializationFailedResult(std::string mediation, bool isReinit, int errorCode, std::string errorMessage)
        : Mediation(std::move(mediation)), IsReinit(isReinit), ErrorCode(errorCode), ErrorMessage(std::move(errorMessage)) {}

    // A text here as well, not the namespace's Mediation type.
    std::string Mediation;
    bool IsReinit = false;
    int ErrorCode = 0;
    // AdsManager writes this text to the error log when mediation fails to start.
    std::string ErrorMessage;
};

}  // namespace Larkspan::Ads
