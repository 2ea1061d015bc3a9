#pragma once

// The tuning of the tower game, with the values the game ships with. The fall time, the combo
// time and the combo ring count divide, so they stay above 0.
struct ProjectData {
    bool isOrthographicCamera = false;
    int comboStartColums = 2;
    int comboRequireColums = 20;
    float comboActiveTime = 2.5f;
    float platformsRotationSpeed = 60.0f;
    float playerFallTime = 0.05f;
    float playerSafeTime = 0.05f;
};
