#include "mantle/Runtime/StringComparator.h"

#include "engine/random/Random.h"

namespace Larkspan::Mantle {

int32_t EngineRandomStateHash() { return static_cast<int32_t>(engine::Random::nextUInt()); }

}  // namespace Larkspan::Mantle
