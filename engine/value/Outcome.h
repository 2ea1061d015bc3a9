#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

// A result or the text of why there is none. The engine's failures are values: nothing below
// throws for bad input.
template <class T>
class Outcome {
public:
    Outcome(T value) : m_Value(std::move(value)) {}
    static Outcome failure(std::string error) {
        Outcome o;
        o.m_Error = error.empty() ? std::string("failed") : std::move(error);
        return o;
    }

    bool ok() const { return m_Value.has_value(); }
    explicit operator bool() const { return ok(); }
    // The result; asked of a failure it throws std::runtime_error with the error text (for callers
    // whose input cannot fail by construction; the others test ok() first).
    const T& value() const& { return checked(), *m_Value; }
    T& value() & { return checked(), *m_Value; }
    T&& value() && { return checked(), std::move(*m_Value); }
    const T& operator*() const& { return *m_Value; }
    T& operator*() & { return *m_Value; }
    const T* operator->() const { return &*m_Value; }
    T* operator->() { return &*m_Value; }
    T valueOr(T fallback) const { return m_Value ? *m_Value : std::move(fallback); }
    // Empty exactly when ok().
    const std::string& error() const { return m_Error; }

private:
    Outcome() = default;
    void checked() const {
        if (!m_Value) throw std::runtime_error(m_Error);
    }
    std::optional<T> m_Value;
    std::string m_Error;
};

}  // namespace engine
