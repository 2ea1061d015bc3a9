#pragma once

#include "engine/routine/Routine.h"
#include "engine/ui/Text.h"

// Animated counters turn to whole numbers to the nearest value, halves to the even neighbour
// (2.5 shows 2, 3.5 shows 4).
int RoundHalfEven(double value);

// a × b held within the int range, for the multiplied gem rewards the counters show: a remote
// reward times a multiplier must not wrap to a negative amount.
int SaturatedProduct(int a, int b);

// Counts the text from `start` to `final` over `seconds` of game time: each frame adds its time
// and shows the value that far along, until the time is up and the text shows `final`. Safe
// when the text goes first.
engine::Routine CountUpText(engine::Handle<engine::Text> text, int start, int final, float seconds);
