#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

#include "mantle/Types/ConsoleContext.h"

namespace Larkspan::Vireo {

// The analytics client's own error. It is reported as a non-fatal error and, except by a
// panic, never thrown to callers.
class VireoClientException : public std::runtime_error {
public:
    static constexpr const char* PREFIX = "HalcyonCloud package error: ";

    explicit VireoClientException(const std::string& message);
    // The readable name of the instance's type, and "." and the context when there is one.
    VireoClientException(const std::type_info& instanceType, std::string_view context);
    template <class T>
    static VireoClientException About(const T& instance, std::string_view context) {
        return VireoClientException(typeid(instance), context);
    }
};

// Reports a failure as a non-fatal error through the core library's console.
void ReportNonFatal(const std::exception& ex, const Mantle::ConsoleContext& ctx = {});
void ReportNonFatal(const std::exception_ptr& ex, const Mantle::ConsoleContext& ctx = {});
// The exception in flight, inside a catch block.
void ReportCurrent(const Mantle::ConsoleContext& ctx = {});

}  // namespace Larkspan::Vireo
