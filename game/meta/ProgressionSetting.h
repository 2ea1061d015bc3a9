#pragma once

#include <string>

// One skin's look: its id, the model's key (also the name's localization key) and the keys of its
// two effect objects.
struct ProgressionSetting {
    int Id = 0;
    std::string NameKey;
    std::string StrikeEffectKey;
    std::string ComboEffectKey;
};
