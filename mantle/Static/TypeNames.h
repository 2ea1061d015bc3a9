#pragma once

#include <string>
#include <typeinfo>

namespace Larkspan::Mantle {

// The one place this cluster asks for a readable type name (log tags, exception and promise
// texts), so every line names types the same way.
struct TypeNames {
    static std::string Of(const std::type_info& type);
    template <typename T>
    static std::string Of() {
        return Of(typeid(T));
    }
};

}  // namespace Larkspan::Mantle
