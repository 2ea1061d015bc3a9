#pragma once

#include "tests/mantle/Support.h"

namespace Larkspan::Mantle::Testing {

// The JSON tests' name for the shared console fixture (a fresh process: JSON settings,
// file-system state, a default console; the log captured).
class JsonFixture : public ConsoleFixture {};

}  // namespace Larkspan::Mantle::Testing
