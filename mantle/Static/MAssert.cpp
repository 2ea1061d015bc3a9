/*
 * Turns failed conditions into console messages. The development switch is tested before a failure
 * is looked for, and text and context leave through Report, the one path to
 * MConsole::FailAssertion. List forms walk their values in order, number the first offender
 * through ForParameter and stop there, so a call reports at most once. Guards return true after
 * reporting, which the caller sees only if the report returns instead of throwing.
 */
#include "mantle/Static/MAssert.h"

#include "mantle/Objects/MConsole.h"

namespace Larkspan::Mantle {

namespace {
// An absent object and a destroyed one count alike, so both get the "was null" text when no
// message is given. Alive is read only once Present() holds.
bool Dead(const ConsoleContext& obj) { return !obj.Present() || !obj.Alive; }
}  // namespace

void MAssert::Report(std::string_view msg, const ConsoleContext& ctx) { MConsole::FailAssertion(msg, ctx); }

// The index counts from zero, the text from one: i = 1 with n = 3 puts "Parameter #2 (of 3): "
// before the message.
std::string MAssert::ForParameter(std::string_view msg, std::size_t i, std::size_t n) {
    std::string text = "Parameter #" + std::to_string(i + 1) + " (of " + std::to_string(n) + "): ";
    text += msg;
    return text;
}

// The caller evaluates the argument before the switch is tested, so its cost and side effects
// remain in a release build.
void MAssert::True(bool value, const ConsoleContext& ctx) {
    if (Enabled() && !value) Report(FAIL_BOOL_F, ctx);
}
void MAssert::True(bool value, std::string_view msg, const ConsoleContext& ctx) {
    if (Enabled() && !value) Report(msg, ctx);
}
void MAssert::AllTrue(const ConsoleContext& ctx, std::initializer_list<bool> values) {
    if (!Enabled()) return;
    std::size_t i = 0;
    for (bool v : values) {
        if (!v) {
            Report(ForParameter(FAIL_BOOL_F, i, values.size()), ctx);
            return;
        }
        ++i;
    }
}

void MAssert::False(bool value, const ConsoleContext& ctx) {
    if (Enabled() && value) Report(FAIL_BOOL_T, ctx);
}
void MAssert::False(bool value, std::string_view msg, const ConsoleContext& ctx) {
    if (Enabled() && value) Report(msg, ctx);
}
void MAssert::AllFalse(const ConsoleContext& ctx, std::initializer_list<bool> values) {
    if (!Enabled()) return;
    std::size_t i = 0;
    for (bool v : values) {
        if (v) {
            Report(ForParameter(FAIL_BOOL_T, i, values.size()), ctx);
            return;
        }
        ++i;
    }
}

void MAssert::AllNotNull(const ConsoleContext& ctx, std::initializer_list<const void*> references) {
    if (!Enabled()) return;
    std::size_t i = 0;
    for (const void* r : references) {
        if (!r) {
            Report(ForParameter(FAIL_NULL_T, i, references.size()), ctx);
            return;
        }
        ++i;
    }
}

void MAssert::Exists(const ConsoleContext& obj, const ConsoleContext& ctx) {
    if (Enabled() && Dead(obj)) Report(FAIL_NULL_T, ctx);
}
void MAssert::Exists(const ConsoleContext& obj, std::string_view msg, const ConsoleContext& ctx) {
    if (Enabled() && Dead(obj)) Report(msg, ctx);
}
// The list is this function's own parameter and outlives the inner call, so its address stays
// valid there.
void MAssert::AllExist(std::initializer_list<ConsoleContext> objs) { AllExist(&objs); }
void MAssert::AllExist(const std::initializer_list<ConsoleContext>* objs) {
    // A null list, like an empty one, passes without a report.
    if (!Enabled() || !objs) return;
    std::size_t i = 0;
    for (const auto& o : *objs) {
        if (Dead(o)) {
            Report(ForParameter(FAIL_NULL_T, i, objs->size()), {});
            return;
        }
        ++i;
    }
}

bool MAssert::Fails(bool assertion, const ConsoleContext& ctx) {
    if (!Enabled() || assertion) return false;
    Report(FAIL_BOOL_F, ctx);
    return true;
}
bool MAssert::Fails(bool assertion, std::string_view msg, const ConsoleContext& ctx) {
    if (!Enabled() || assertion) return false;
    Report(msg, ctx);
    return true;
}
bool MAssert::FailsNullChecks(std::initializer_list<const void*> objs) {
    if (!Enabled()) return false;
    std::size_t i = 0;
    for (const void* o : objs) {
        if (!o) {
            Report(ForParameter(FAIL_NULL_T, i, objs.size()), {});
            return true;
        }
        ++i;
    }
    return false;
}

}  // namespace Larkspan::Mantle
