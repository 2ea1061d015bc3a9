#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "engine/log/Log.h"
#include "mantle/Types/ConsoleContext.h"

namespace Larkspan::Mantle {

// Checks that report a failure through the console, and guards that code uses to stop when a
// condition does not hold. Both answer to the engine's development switch: in a release build
// the checks do nothing and every guard answers false without looking at its condition.
class MAssert {
public:
    static constexpr const char* FAIL_BOOL_T = "Value was true  (expected: false).";
    static constexpr const char* FAIL_BOOL_F = "Value was false  (expected: true).";
    static constexpr const char* FAIL_NULL_T = "Value was null  (expected: NOT null).";
    static constexpr const char* FAIL_NULL_F = "Value was NOT null  (expected: null).";
    static constexpr const char* FAIL_EMPTY_T = "Collection was empty  (expected: NOT empty).";
    static constexpr const char* FAIL_EMPTY_F = "Collection was NOT empty  (expected: empty).";

    // The engine's assertion switch: on in development builds.
    static bool Enabled() { return engine::Log::developmentBuild(); }

    static std::string ForParameter(std::string_view msg, std::size_t i, std::size_t n);

    // --- checks ---------------------------------------------------------------------------
    static void True(bool value, const ConsoleContext& ctx = {});
    static void True(bool value, std::string_view msg, const ConsoleContext& ctx = {});
    static void AllTrue(const ConsoleContext& ctx, std::initializer_list<bool> values);
    static void AllTrue(std::initializer_list<bool> values) { AllTrue(ConsoleContext(), values); }

    static void False(bool value, const ConsoleContext& ctx = {});
    static void False(bool value, std::string_view msg, const ConsoleContext& ctx = {});
    static void AllFalse(const ConsoleContext& ctx, std::initializer_list<bool> values);
    static void AllFalse(std::initializer_list<bool> values) { AllFalse(ConsoleContext(), values); }

    // Any pointer-like reference: raw pointers, smart pointers, std::function.
    template <typename R>
    static void NotNull(const R& reference, const ConsoleContext& ctx = {}) {
        if (Enabled() && IsNull(reference)) Report(FAIL_NULL_T, ctx);
    }
    template <typename R>
    static void NotNull(const R& reference, std::string_view msg, const ConsoleContext& ctx = {}) {
        if (Enabled() && IsNull(reference)) Report(msg, ctx);
    }
    static void AllNotNull(const ConsoleContext& ctx, std::initializer_list<const void*> references);
    static void AllNotNull(std::initializer_list<const void*> references) {
        AllNotNull(ConsoleContext(), references);
    }

    // Engine objects: null or destroyed fails. Anything with a liveness test `IsAlive(obj)`
    // found by lookup, or a ConsoleContext, can be checked.
    static void Exists(const ConsoleContext& obj, const ConsoleContext& ctx = {});
    static void Exists(const ConsoleContext& obj, std::string_view msg, const ConsoleContext& ctx = {});
    static void AllExist(std::initializer_list<ConsoleContext> objs);
    static void AllExist(const std::initializer_list<ConsoleContext>* objs);

    // A collection is a pointer to anything with empty(); null counts as empty.
    template <typename C>
    static void NotEmpty(const C* collection, const ConsoleContext& ctx = {}) {
        if (Enabled() && IsEmpty(collection)) Report(FAIL_EMPTY_T, ctx);
    }
    template <typename C>
    static void NotEmpty(const C* collection, std::string_view msg, const ConsoleContext& ctx = {}) {
        if (Enabled() && IsEmpty(collection)) Report(msg, ctx);
    }
    template <typename C>
    static void AllNotEmpty(const ConsoleContext& ctx, std::initializer_list<const C*> collections) {
        if (!Enabled()) return;
        std::size_t i = 0;
        for (const C* c : collections) {
            if (IsEmpty(c)) {
                Report(ForParameter(FAIL_EMPTY_T, i, collections.size()), ctx);
                return;
            }
            ++i;
        }
    }
    template <typename C>
    static void AllNotEmpty(std::initializer_list<const C*> collections) {
        AllNotEmpty<C>(ConsoleContext(), collections);
    }

    // --- guards: true means "stop, the condition does not hold" ------------------------------
    static bool Fails(bool assertion, const ConsoleContext& ctx = {});
    static bool Fails(bool assertion, std::string_view msg, const ConsoleContext& ctx = {});
    template <typename R>
    static bool FailsNullCheck(const R& obj, const ConsoleContext& ctx = {}) {
        if (!Enabled() || !IsNull(obj)) return false;
        Report(FAIL_NULL_T, ctx);
        return true;
    }
    template <typename R>
    static bool FailsNullCheck(const R& obj, std::string_view msg, const ConsoleContext& ctx = {}) {
        if (!Enabled() || !IsNull(obj)) return false;
        Report(msg, ctx);
        return true;
    }
    static bool FailsNullChecks(std::initializer_list<const void*> objs);

private:
    // Through the console, whose policy raises or writes.
    static void Report(std::string_view msg, const ConsoleContext& ctx);
    template <typename R>
    static bool IsNull(const R& r) {
        return !static_cast<bool>(r);
    }
    template <typename C>
    static bool IsEmpty(const C* c) {
        return c == nullptr || c->empty();
    }
};

}  // namespace Larkspan::Mantle
