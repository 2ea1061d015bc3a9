/*
 * Builds the client's error texts and passes failures to the console as non-fatal errors, whether
 * they come as an exception, a stored pointer or the one being handled.
 */
#include "analytics/vireo/VireoClientException.h"

#include "mantle/Objects/MConsole.h"
#include "mantle/Static/TypeMembers.h"

namespace Larkspan::Vireo {

VireoClientException::VireoClientException(const std::string& message) : std::runtime_error(PREFIX + message) {}

// A type shown as Foo with context "Send" ends the message in "Foo.Send"; an empty context leaves
// out the dot as well.
VireoClientException::VireoClientException(const std::type_info& instanceType, std::string_view context)
    : std::runtime_error(PREFIX + Mantle::TypeMembers::NiceName(instanceType) +
                         (context.empty() ? std::string() : "." + std::string(context))) {}

void ReportNonFatal(const std::exception& ex, const Mantle::ConsoleContext& ctx) { Mantle::MConsole::NFE(ex, ctx); }

void ReportNonFatal(const std::exception_ptr& ex, const Mantle::ConsoleContext& ctx) {
    Mantle::MConsole::NFE(ex, ctx);
}

// Outside a catch block there is no current exception, and the pointer passed on would be null.
void ReportCurrent(const Mantle::ConsoleContext& ctx) { Mantle::MConsole::NFE(std::current_exception(), ctx); }

}  // namespace Larkspan::Vireo
