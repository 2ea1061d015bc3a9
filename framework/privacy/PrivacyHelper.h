#pragma once

#include "framework/core/IEvent.h"
#include "framework/core/Singleton.h"

namespace Larkspan {

// Posted on every write of an opt-out; the listeners switch their collection off at once.
struct OnOptOutEvent : IEvent {};

// The player's withdrawal from data collection: one flag in the settings store that survives
// restarts. It lives in the framework because the online services set it and the analytics,
// ads and plug-in layers read it. A restart posts nothing: each reader checks the flag at its start.
class PrivacyHelper : public Singleton<PrivacyHelper> {
public:
    // Any stored value other than 0 reads as opted out; a fresh install reads false.
    bool IsOptOut() const;
    // Stores 1 or 0 and writes the store to disk at once; true then posts OnOptOutEvent, also
    // when the flag was already set.
    void SetIsOptOut(bool value);
};

}  // namespace Larkspan
