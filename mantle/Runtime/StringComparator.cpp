#include "mantle/Runtime/StringComparator.h"

#include "engine/random/Random.h"

namespace Larkspan::Mantle {

// Read, not drawn: taking a draw here shifted every later draw of the game's sequence.
int32_t EngineRandomStateHash() { return static_cast<int32_t>(engine::Random::stateHash()); }

}  // namespace Larkspan::Mantle
