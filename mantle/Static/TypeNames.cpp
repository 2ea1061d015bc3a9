/*
 * Hands the type_info to TypeMembers::NiceName, which thereby also backs the header's template Of.
 */
#include "mantle/Static/TypeNames.h"

#include "mantle/Static/TypeMembers.h"

namespace Larkspan::Mantle {

std::string TypeNames::Of(const std::type_info& type) { return TypeMembers::NiceName(type); }

}  // namespace Larkspan::Mantle
