#pragma once

// The kind of game the scene plays. Level ids follow it: a normal level's list index, a currency
// level's index + 1000, a challenge level's index + 2000, a live-event level's index.
enum class LevelMode : int { Normal = 0, Currency = 1, Challenge = 2, LiveEvent = 3 };
