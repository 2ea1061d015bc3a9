#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class JavaInstance;
class JavaProxy;

// An exception raised on the Java side of the bridge, by its Java class name
// ("java.lang.SecurityException") and message. Code that calls Java catches this type.
class JavaException : public std::runtime_error {
public:
    JavaException(std::string javaClass, const std::string& message);
    const std::string& javaClass() const { return m_JavaClass; }

private:
    std::string m_JavaClass;
};

// The call could not be made at all: no such class, method or field, arguments or a declared
// result of the wrong kind, or a disposed handle. On a device these reach the caller as Java
// errors too ("java.lang.NoSuchMethodError"), so code that catches Java exceptions catches them.
class BridgeError : public JavaException {
public:
    using JavaException::JavaException;
};

enum class JavaKind { Null, Bool, Int, Long, Float, Double, String, Object, Proxy, IntArray, LongArray, ByteArray };

// A boxed value crossing the bridge: an argument, a result or a field. Integers up to 32 bits box
// as Java int, wider ones as long.
class JavaValue {
public:
    JavaValue() = default;
    JavaValue(std::nullptr_t) {}
    JavaValue(bool v) : m_Value(v) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    JavaValue(T v) {
        if constexpr (sizeof(T) <= 4 && !std::same_as<T, uint32_t>)
            m_Value = static_cast<int32_t>(v);
        else
            m_Value = static_cast<int64_t>(v);
    }
    JavaValue(float v) : m_Value(v) {}
    JavaValue(double v) : m_Value(v) {}
    JavaValue(const char* v) : m_Value(std::string(v)) {}
    JavaValue(std::string v) : m_Value(std::move(v)) {}
    JavaValue(std::string_view v) : m_Value(std::string(v)) {}
    JavaValue(std::shared_ptr<JavaInstance> v);
    JavaValue(std::shared_ptr<JavaProxy> v);
    template <class P>
        requires std::derived_from<P, JavaProxy>
    JavaValue(std::shared_ptr<P> v) : JavaValue(std::shared_ptr<JavaProxy>(std::move(v))) {}
    JavaValue(std::vector<int32_t> v) : m_Value(std::move(v)) {}
    JavaValue(std::vector<int64_t> v) : m_Value(std::move(v)) {}
    JavaValue(std::vector<uint8_t> v) : m_Value(std::move(v)) {}

    JavaKind kind() const { return static_cast<JavaKind>(m_Value.index()); }
    bool isNull() const { return kind() == JavaKind::Null; }

    // Each needs its kind and raises a BridgeError otherwise; asString and asObject also take
    // null (as the empty text and no object).
    bool asBool() const;
    int32_t asInt() const;
    int64_t asLong() const;
    float asFloat() const;
    double asDouble() const;
    std::string asString() const;
    std::shared_ptr<JavaInstance> asObject() const;
    std::shared_ptr<JavaProxy> asProxy() const;
    const std::vector<int32_t>& asIntArray() const;
    const std::vector<int64_t>& asLongArray() const;
    const std::vector<uint8_t>& asByteArray() const;

    // How the call records write it: "text" quoted, 7, 7L, 1.5f, true, null, Class#3,
    // proxy Interface, long[]{0, 20}.
    std::string describe() const;

    friend bool operator==(const JavaValue& a, const JavaValue& b) { return a.m_Value == b.m_Value; }

private:
    std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, std::shared_ptr<JavaInstance>,
                 std::shared_ptr<JavaProxy>, std::vector<int32_t>, std::vector<int64_t>, std::vector<uint8_t>>
        m_Value;
};

using JavaArgs = std::vector<JavaValue>;

const char* javaKindName(JavaKind kind);

}  // namespace engine
