/*
 * Turns mangled type names into readable text, or gives them back unchanged.
 */
#include "engine/core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

std::string demangle(const char* mangledName) {
    int status = 0;
    // The demangler mallocs its result, hence std::free instead of delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangledName);
}

}  // namespace engine
