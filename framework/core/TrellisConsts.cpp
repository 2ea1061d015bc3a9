/*
 * Looks up an endpoint's stored text in the configuration on each call, without caching or
 * deciphering it.
 */
#include "framework/core/TrellisConsts.h"

#include "framework/core/GlobalContext.h"

namespace Larkspan {

std::string TrellisConsts::Stored(std::string_view name) {
    const auto& consts = GlobalContext::Environment().trellisConsts;
    auto it = consts.find(std::string(name));
    return it == consts.end() ? std::string() : it->second;
}

}  // namespace Larkspan
