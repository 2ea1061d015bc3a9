/*
 * Implements the boxed value that crosses the bridge and the exception type used for failures
 * there. The variant's active alternative decides the kind, and each typed getter tests for
 * exactly that alternative, handing any mismatch to one helper that throws. No getter converts
 * between numeric kinds. The describe functions turn values into the text used in call records.
 */
#include "engine/android/JavaValue.h"

#include "engine/android/JavaObject.h"
#include "engine/android/JavaRuntime.h"
#include "engine/text/Number.h"

namespace engine {
namespace {

// Never returns, which is why the getters can end with a call to it and no return statement.
// Reading an int as a boolean gives "a int where a boolean was expected".
[[noreturn]] void wrongKind(JavaKind wanted, JavaKind got) {
    throw BridgeError("java.lang.IllegalArgumentException",
                      std::string("a ") + javaKindName(got) + " where a " + javaKindName(wanted) + " was expected");
}

template <class T>
std::string describeArray(const char* type, const std::vector<T>& items) {
    std::string out = std::string(type) + "[]{";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        // Bytes are unsigned here and widen to int, so they print as numbers from 0 to 255, not as
        // characters or as Java's signed bytes. Elements carry no suffix, even in a long array; an
        // empty one gives "int[]{}".
        out += std::to_string(items[i]);
    }
    return out + "}";
}

}  // namespace

// The base class is initialized before the member, so the class name is read for the message
// before it is moved away.
JavaException::JavaException(std::string javaClass, const std::string& message)
    : std::runtime_error(javaClass + ": " + message), m_JavaClass(std::move(javaClass)) {}

// A null pointer leaves the variant at its first alternative, so the value's kind is Null and not
// Object. describe() relies on this when it dereferences the pointer unchecked; the proxy
// constructor below keeps the same rule.
JavaValue::JavaValue(std::shared_ptr<JavaInstance> v) {
    if (v) m_Value = std::move(v);
}

JavaValue::JavaValue(std::shared_ptr<JavaProxy> v) {
    if (v) m_Value = std::move(v);
}

// The kind comes from the variant's index, so the enum and the variant's alternatives must stay in
// the same order, or names and getters would no longer agree.
const char* javaKindName(JavaKind kind) {
    switch (kind) {
        case JavaKind::Null: return "null";
        case JavaKind::Bool: return "boolean";
        case JavaKind::Int: return "int";
        case JavaKind::Long: return "long";
        case JavaKind::Float: return "float";
        case JavaKind::Double: return "double";
        case JavaKind::String: return "String";
        case JavaKind::Object: return "object";
        case JavaKind::Proxy: return "proxy";
        case JavaKind::IntArray: return "int[]";
        case JavaKind::LongArray: return "long[]";
        case JavaKind::ByteArray: return "byte[]";
    }
    return "?";
}

bool JavaValue::asBool() const {
    if (auto* v = std::get_if<bool>(&m_Value)) return *v;
    wrongKind(JavaKind::Bool, kind());
}

// A long is refused even when its value would fit, so a uint32_t, which boxes as long, can't be
// read back here.
int32_t JavaValue::asInt() const {
    if (auto* v = std::get_if<int32_t>(&m_Value)) return *v;
    wrongKind(JavaKind::Int, kind());
}

// An int isn't widened: the value 7 boxed from an int32_t raises, and the caller must box an
// int64_t to pass a long.
int64_t JavaValue::asLong() const {
    if (auto* v = std::get_if<int64_t>(&m_Value)) return *v;
    wrongKind(JavaKind::Long, kind());
}

float JavaValue::asFloat() const {
    if (auto* v = std::get_if<float>(&m_Value)) return *v;
    wrongKind(JavaKind::Float, kind());
}

double JavaValue::asDouble() const {
    if (auto* v = std::get_if<double>(&m_Value)) return *v;
    wrongKind(JavaKind::Double, kind());
}

// A null becomes "" here, so a caller that must tell null from an empty text has to check isNull()
// first.
std::string JavaValue::asString() const {
    if (isNull()) return {};
    if (auto* v = std::get_if<std::string>(&m_Value)) return *v;
    wrongKind(JavaKind::String, kind());
}

std::shared_ptr<JavaInstance> JavaValue::asObject() const {
    if (isNull()) return nullptr;
    if (auto* v = std::get_if<std::shared_ptr<JavaInstance>>(&m_Value)) return *v;
    wrongKind(JavaKind::Object, kind());
}

// Null isn't accepted, in contrast to asObject, so a returned proxy pointer is never null.
std::shared_ptr<JavaProxy> JavaValue::asProxy() const {
    if (auto* v = std::get_if<std::shared_ptr<JavaProxy>>(&m_Value)) return *v;
    wrongKind(JavaKind::Proxy, kind());
}

// The array getters return a reference into this value, so it must not outlive the value or an
// assignment to it.
const std::vector<int32_t>& JavaValue::asIntArray() const {
    if (auto* v = std::get_if<std::vector<int32_t>>(&m_Value)) return *v;
    wrongKind(JavaKind::IntArray, kind());
}

const std::vector<int64_t>& JavaValue::asLongArray() const {
    if (auto* v = std::get_if<std::vector<int64_t>>(&m_Value)) return *v;
    wrongKind(JavaKind::LongArray, kind());
}

const std::vector<uint8_t>& JavaValue::asByteArray() const {
    if (auto* v = std::get_if<std::vector<uint8_t>>(&m_Value)) return *v;
    wrongKind(JavaKind::ByteArray, kind());
}

std::string JavaValue::describe() const {
    switch (kind()) {
        case JavaKind::Null: return "null";
        case JavaKind::Bool: return asBool() ? "true" : "false";
        case JavaKind::Int: return std::to_string(asInt());
        case JavaKind::Long: return std::to_string(asLong()) + "L";
        case JavaKind::Float: return formatRoundTrip(asFloat()) + "f";
        case JavaKind::Double: return formatRoundTrip(asDouble());
        // The text isn't escaped: quotes or line breaks inside it appear unchanged.
        case JavaKind::String: return "\"" + asString() + "\"";
        // Shows identity only, class and id, so later changes to the object's fields don't alter
        // the text.
        case JavaKind::Object: {
            const auto& object = std::get<std::shared_ptr<JavaInstance>>(m_Value);
            return object->className() + "#" + std::to_string(object->id());
        }
        case JavaKind::Proxy: return "proxy " + std::get<std::shared_ptr<JavaProxy>>(m_Value)->interfaceName();
        case JavaKind::IntArray: return describeArray("int", asIntArray());
        case JavaKind::LongArray: return describeArray("long", asLongArray());
        case JavaKind::ByteArray: return describeArray("byte", asByteArray());
    }
    return "?";
}

}  // namespace engine
