#pragma once

#include "engine/core/Component.h"
#include "engine/time/DateTime.h"

// Turns the app's lifecycle into analytics: the first launch, every launch and return from the
// background, every trip to the background and the quit; counts sessions in the save.
class ApplicationUserDetect : public engine::Component {
public:
    static constexpr float LAUNCH_EVENT_DELAY = 0.2f;

    bool isMultiTask = false;
    float startTime = 0;
    float sessionTime = 0;
    engine::DateTime startDateTime;

protected:
    void onCreate() override;
    void onStart() override;
    void onPause(bool paused) override;
    void onQuit() override;

private:
    engine::Routine DelayProcess(float time);
    void SendEvent();
};
