#include "mantle/Static/TypeNames.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Larkspan::Mantle {

std::string TypeNames::Of(const std::type_info& type) {
    // Interim until the shared type-member toolbox lands: the demangled name without its
    // namespaces, which is what a log tag wants.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    std::size_t depth = 0, cut = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') cut = i + 2;
    }
    return name.substr(cut);
}

}  // namespace Larkspan::Mantle
