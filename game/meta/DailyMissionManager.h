#pragma once

// The daily missions' state the screens read.
class DailyMissionManager {
public:
    DailyMissionManager() = delete;

    // A saved mission is completed but its reward not claimed.
    static bool haveUnclaimedQuest();
};
