#pragma once

#include <string>

// The level timer's text: what engine::formatNumber(seconds, "00.00") writes (the float's seven
// general digits rounded half away from zero, then rounded so to hundredths, at least two integer
// digits), worked out in integers for the times a level shows; other values go to formatNumber
// itself. The timer writes it every fixed step, into a string it keeps.
void WriteTimerText(float seconds, std::string& out);
