#pragma once

#include <string>
#include <typeinfo>

namespace engine {

// The readable name of a C++ type ("Larkspan::SaveData", "std::vector<int, ...>"); the compiler's
// mangled name when it cannot be demangled.
std::string demangle(const char* mangledName);
inline std::string typeName(const std::type_info& type) { return demangle(type.name()); }

}  // namespace engine
