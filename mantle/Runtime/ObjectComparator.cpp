/*
 * Answers null tests, equality, hashing and ordering for boxed objects whose type is known only at
 * run time. Each question first has viewOf flatten the object into a View, then switches on the
 * view's kind; the object itself is needed again just for its address or its type's own text form.
 * Loose engine values are unwrapped on the way, so they follow the same rules as directly boxed
 * ones. A View borrows texts and lists from the object and must not outlive it.
 */
#include <charconv>
#include <cstring>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/value/Value.h"
#include "mantle/Runtime/Comparator.h"

namespace Larkspan::Mantle::detail {

namespace {

// Coarser than TypeCode: booleans and characters are Unsigned, decimals are Double. Comparisons
// therefore check the type code as well as the kind.
enum class Kind { Missing, Null, Signed, Unsigned, Single, Double, Text, Date, List, Handle, Scene, Other };

// What a boxed object holds, read once so that every question answers from the same facts.
struct View {
    // Tells which of the value fields below is filled; the others keep their defaults and mean
    // nothing.
    Kind kind = Kind::Missing;
    TypeCode code = TypeCode::Object;
    // Null for an empty object and for items inside a loose list or map, so it is tested before
    // use.
    const Type* type = nullptr;
    bool isEnum = false;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    float f = 0;
    // Points into the boxed object, as `list` does; neither is owned.
    const std::string* text = nullptr;
    const engine::Value* list = nullptr;  // a loose list or map
    engine::Handle<engine::Object> handle;
    int scene = 0;
    engine::DateTime date;
};

template <class I>
I readAs(const void* p) {
    I v;
    // Copying the bytes lets the storage of an enumeration be read as a plain integer without
    // breaking the aliasing rules.
    std::memcpy(&v, p, sizeof(I));
    return v;
}

// The stored size picks the width and the sign is extended: a single byte 0xFF reads as -1 here
// and as 255 in readUnsigned.
int64_t readSigned(const void* p, std::size_t size) {
    switch (size) {
        case 1: return readAs<int8_t>(p);
        case 2: return readAs<int16_t>(p);
        case 4: return readAs<int32_t>(p);
        default: return readAs<int64_t>(p);
    }
}

uint64_t readUnsigned(const void* p, std::size_t size) {
    switch (size) {
        case 1: return readAs<uint8_t>(p);
        case 2: return readAs<uint16_t>(p);
        case 4: return readAs<uint32_t>(p);
        default: return readAs<uint64_t>(p);
    }
}

// `out` arrives with the type already set by viewOf, or blank from hashValue. Text and list
// pointers refer into `v`, which has to stay alive as long as the view.
View viewOfValue(const engine::Value& v, View out) {
    switch (v.kind()) {
        case engine::ValueKind::Absent: out.kind = Kind::Missing; out.code = TypeCode::Empty; break;
        case engine::ValueKind::Null: out.kind = Kind::Null; out.code = TypeCode::DBNull; break;
        case engine::ValueKind::Bool:
            out.kind = Kind::Unsigned;
            out.code = TypeCode::Boolean;
            out.u = v.asBool() ? 1 : 0;
            break;
        case engine::ValueKind::Int: out.kind = Kind::Signed; out.code = TypeCode::Int64; out.i = v.asInt(); break;
        case engine::ValueKind::Double:
            out.kind = Kind::Double;
            out.code = TypeCode::Double;
            out.d = v.asDouble();
            break;
        case engine::ValueKind::Text: out.kind = Kind::Text; out.code = TypeCode::String; out.text = v.ifText(); break;
        case engine::ValueKind::List:
        case engine::ValueKind::Map: out.kind = Kind::List; out.code = TypeCode::Object; out.list = &v; break;
    }
    return out;
}

View viewOf(const Object& obj) {
    View out;
    if (!obj || obj.type() == nullptr) return out;
    const Type* t = obj.type();
    const void* p = obj.get();
    out.type = t;
    out.code = t->code;
    // A loose value is viewed by its content, so a loose integer 5 equals, and hashes like, a
    // boxed 5 whose type code is Int64.
    if (t == TypeOf<engine::Value>()) return viewOfValue(*static_cast<const engine::Value*>(p), out);
    // The engine's object handles, whichever of the engine's object types they name.
    if (t == TypeOf<engine::Handle<engine::Object>>()) {
        out.kind = Kind::Handle;
        out.handle = *static_cast<const engine::Handle<engine::Object>*>(p);
        return out;
    }
    if (t == TypeOf<engine::Handle<engine::SceneObject>>()) {
        out.kind = Kind::Handle;
        out.handle = *static_cast<const engine::Handle<engine::SceneObject>*>(p);
        return out;
    }
    if (t == TypeOf<engine::Handle<engine::Component>>()) {
        out.kind = Kind::Handle;
        out.handle = *static_cast<const engine::Handle<engine::Component>*>(p);
        return out;
    }
    if (t == TypeOf<engine::Scene>()) {
        out.kind = Kind::Scene;
        out.scene = static_cast<const engine::Scene*>(p)->handle;
        return out;
    }
    // Enumerations pass through the same switch as numbers; this flag is what later keeps them
    // apart from a plain number with the same code and value.
    out.isEnum = t->isEnum();
    switch (t->code) {
        case TypeCode::Empty: out.kind = Kind::Missing; break;
        case TypeCode::DBNull: out.kind = Kind::Null; break;
        case TypeCode::SByte:
        case TypeCode::Int16:
        case TypeCode::Int32:
        case TypeCode::Int64:
            out.kind = Kind::Signed;
            out.i = readSigned(p, t->size);
            break;
        case TypeCode::Boolean:
        case TypeCode::Char:
        case TypeCode::Byte:
        case TypeCode::UInt16:
        case TypeCode::UInt32:
        case TypeCode::UInt64:
            out.kind = Kind::Unsigned;
            out.u = readUnsigned(p, t->size);
            break;
        case TypeCode::Single:
            out.kind = Kind::Single;
            out.f = readAs<float>(p);
            break;
        case TypeCode::Double:
            out.kind = Kind::Double;
            out.d = readAs<double>(p);
            break;
        case TypeCode::Decimal:
            out.kind = Kind::Double;
            // Held as a long double and carried on as a double; the Decimal code still separates
            // it from a boxed double.
            out.d = static_cast<double>(*static_cast<const long double*>(p));
            break;
        case TypeCode::String: out.kind = Kind::Text; out.text = static_cast<const std::string*>(p); break;
        case TypeCode::DateTime: out.kind = Kind::Date; out.date = *static_cast<const engine::DateTime*>(p); break;
        default: out.kind = Kind::Other; break;
    }
    return out;
}

// A boxed value's own equality with a missing value: a loose or database null, and an engine
// object that has been destroyed.
bool equalsMissing(const View& v) {
    return v.kind == Kind::Missing || v.kind == Kind::Null || (v.kind == Kind::Handle && !v.handle.alive());
}

int32_t hashValue(const engine::Value& v);

// Integers of up to 32 bits hash to their own value, so an Int32 -1 gives -1, while 64-bit ones go
// through Hash64 so that the upper half counts too.
int32_t hashView(const View& v, const Object& obj) {
    switch (v.kind) {
        case Kind::Missing:
        case Kind::Null: return 0;
        case Kind::Signed:
            return v.code == TypeCode::Int64 ? Hash64(static_cast<uint64_t>(v.i))
                                             : static_cast<int32_t>(static_cast<uint32_t>(v.i));
        case Kind::Unsigned:
            return v.code == TypeCode::UInt64 ? Hash64(v.u) : static_cast<int32_t>(static_cast<uint32_t>(v.u));
        case Kind::Single: return DefaultRules<float>::Hash(v.f);
        case Kind::Double: return DefaultRules<double>::Hash(v.d);
        case Kind::Text: return static_cast<int32_t>(HashText(*v.text));
        case Kind::Date: return DefaultRules<engine::DateTime>::Hash(v.date);
        case Kind::List: return hashValue(*v.list);
        case Kind::Handle: return v.handle.instanceId();
        case Kind::Scene: return v.scene;
        case Kind::Other: break;
    }
    // A value without equality of its own equals only itself, so its address serves as the hash.
    return Hash64(reinterpret_cast<uintptr_t>(obj.get()));
}

// Lists and maps are folded item by item, nested ones by recursion, so order matters. Their
// different seeds keep an empty list and an empty map apart. The mixing stays in uint32_t, where
// overflow wraps; in a signed type it would be undefined.
int32_t hashValue(const engine::Value& v) {
    if (const auto* list = v.ifList()) {
        uint32_t h = 0x4C495354u;
        for (const auto& item : *list) h = (h ^ static_cast<uint32_t>(hashValue(item))) * 0x01000193u;
        return static_cast<int32_t>(h);
    }
    if (const auto* map = v.ifMap()) {
        uint32_t h = 0x4D415053u;
        for (const auto& [key, item] : *map) {
            h = (h ^ HashText(key)) * 0x01000193u;
            h = (h ^ static_cast<uint32_t>(hashValue(item))) * 0x01000193u;
        }
        return static_cast<int32_t>(h);
    }
    // Only scalars get this far, and viewOfValue gives none of them the kind Other, so the empty
    // Object is never asked for its address. Lists have returned above, which also keeps hashView
    // and hashValue from calling each other endlessly.
    return hashView(viewOfValue(v, View{}), Object{});
}

std::string numberText(double d) {
    char buf[64];
    // Writes the shortest text that reads back as the same double, such as 0.5, without a
    // terminating zero; hence the length comes from res.ptr.
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

std::string typeName(const Type* t) {
    if (t == nullptr) return "Object";
    return t->ns.empty() ? t->name : t->ns + "." + t->name;
}

// The text form by which values without a common order are ordered.
std::string textForm(const View& v, const Object& obj) {
    // An enumeration goes by its name, the first listed if several share the value, and by its
    // number if none matches.
    if (v.isEnum && v.type != nullptr) {
        const int64_t n = v.kind == Kind::Signed ? v.i : static_cast<int64_t>(v.u);
        for (const auto& [name, value] : v.type->enumValues) {
            if (value == n) return name;
        }
        return v.kind == Kind::Signed ? std::to_string(v.i) : std::to_string(v.u);
    }
    switch (v.kind) {
        case Kind::Missing: return "";
        case Kind::Null: return "";
        case Kind::Signed: return std::to_string(v.i);
        case Kind::Unsigned:
            if (v.code == TypeCode::Boolean) return v.u != 0 ? "True" : "False";
            return std::to_string(v.u);
        // Widening comes first, so the float 0.1 gives the digits of its exact value as a double,
        // 0.10000000149011612.
        case Kind::Single: return numberText(static_cast<double>(v.f));
        case Kind::Double: return numberText(v.d);
        case Kind::Text: return *v.text;
        case Kind::Date: return v.date.toString();
        // Just the name of the kind, so the contents of a list or map play no part in the order.
        case Kind::List: return engine::kindName(v.list->kind());
        // The check has to precede the name, which can be read only through a live object.
        case Kind::Handle: return v.handle.alive() ? v.handle->name() : "null";
        case Kind::Scene:
        case Kind::Other: break;
    }
    if (v.type != nullptr && v.type->textForm != nullptr) return v.type->textForm(obj.get());
    return typeName(v.type);
}

template <class N>
int32_t order(N a, N b) {
    // Comparing avoids a subtraction, which could overflow in 64 bits or lose its sign when cut to
    // 32.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

TypeCode DefaultRules<Object>::Code(const Object& obj) {
    if (!obj) return TypeCode::Object;
    return viewOf(obj).code;
}

bool DefaultRules<Object>::Missing(const Object& obj) { return viewOf(obj).kind == Kind::Missing; }

// Wider than Missing: a Null and a handle to a destroyed object count as well.
bool DefaultRules<Object>::None(const Object& obj) { return equalsMissing(viewOf(obj)); }

bool DefaultRules<Object>::Equal(const Object& a, const Object& b) {
    // The same address is equal whatever it holds, even a value of kind Other, which the switch
    // below would turn down.
    if (a.get() == b.get()) return true;
    const View va = viewOf(a);
    if (va.kind == Kind::Missing) return false;
    const View vb = viewOf(b);
    // The left value decides: a Null or a handle to a destroyed object equals a missing right
    // side, a number or text does not.
    if (vb.kind == Kind::Missing) return equalsMissing(va);
    if (va.kind != vb.kind) return false;
    // Boxed numbers are equal only to numbers of the same kind, as on the platform (a boxed
    // 32-bit 1 is not a boxed 64-bit 1); enumerations only to their own type.
    if (va.code != vb.code || va.isEnum != vb.isEnum || (va.isEnum && va.type != vb.type)) return false;
    switch (va.kind) {
        case Kind::Missing: return false;
        case Kind::Null: return true;
        case Kind::Signed: return va.i == vb.i;
        case Kind::Unsigned: return va.u == vb.u;
        case Kind::Single: return DefaultRules<float>::Equal(va.f, vb.f);
        case Kind::Double: return DefaultRules<double>::Equal(va.d, vb.d);
        case Kind::Text: return *va.text == *vb.text;
        case Kind::Date: return va.date == vb.date;
        case Kind::List: return *va.list == *vb.list;
        case Kind::Handle: return va.handle == vb.handle;
        case Kind::Scene: return va.scene == vb.scene;
        case Kind::Other: return false;  // no equality of its own: only the same object
    }
    return false;
}

int32_t DefaultRules<Object>::Hash(const Object& obj) { return hashView(viewOf(obj), obj); }

int32_t DefaultRules<Object>::Order(const Object& a, const Object& b) {
    if (a.get() == b.get()) return 0;
    const View va = viewOf(a), vb = viewOf(b);
    // Missing values sort before all others, Null included, and are level with each other.
    if (va.kind == Kind::Missing) return vb.kind == Kind::Missing ? 0 : -1;
    if (vb.kind == Kind::Missing) return 1;
    // The platform's own orderings hold between values of one kind only; anything else goes
    // by the text forms.
    const bool sameKind = va.kind == vb.kind && va.code == vb.code && va.isEnum == vb.isEnum &&
                          (!va.isEnum || va.type == vb.type);
    if (sameKind) {
        switch (va.kind) {
            case Kind::Null: return 0;
            case Kind::Signed: return order(va.i, vb.i);
            case Kind::Unsigned: return order(va.u, vb.u);
            case Kind::Single: return DefaultRules<float>::Order(va.f, vb.f);
            case Kind::Double: return DefaultRules<double>::Order(va.d, vb.d);
            case Kind::Text: return CompareOrdinalUtf16(*va.text, *vb.text);
            case Kind::Date: return order(va.date.ticks(), vb.date.ticks());
            // Lists, handles, scenes and other values have no order here and go on to the text
            // forms even when their kinds agree.
            default: break;
        }
    }
    // An Int32 10 and an Int64 9 differ in code, so they meet here as "10" and "9", and the 10
    // sorts first; two Int32 values would have been ordered as numbers above.
    return CompareOrdinalUtf16(textForm(va, a), textForm(vb, b));
}

}  // namespace Larkspan::Mantle::detail
