#pragma once

namespace Larkspan {

// Table names that several subsystems read directly.
struct FlightTables {
    static constexpr const char* GAME_CONFIG = "GameConfig";
    static constexpr const char* ENABLE_FEATURES = "EnableFeatures";
};

// The column most switches and numbers sit in.
struct FlightColumns {
    static constexpr const char* VALUE = "value";
};

}  // namespace Larkspan
