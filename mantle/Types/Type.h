#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/TypeName.h"
#include "engine/time/DateTime.h"
#include "engine/value/EnumNames.h"
#include "engine/value/Record.h"
#include "mantle/Interface/IReadJson.h"
#include "mantle/Interface/IWriteJson.h"

namespace Larkspan::Mantle {

class JsonValue;
class RecursiveSerializer;
class Object;
struct Type;

// The kinds by which the JSON binding chooses a conversion; the numbers are the ones its
// "empty type" message prints, so they stay as the core library numbered them.
enum class TypeCode : int {
    Empty = 0,
    Object = 1,
    DBNull = 2,
    Boolean = 3,
    Char = 4,
    SByte = 5,
    Byte = 6,
    Int16 = 7,
    UInt16 = 8,
    Int32 = 9,
    UInt32 = 10,
    Int64 = 11,
    UInt64 = 12,
    Single = 13,
    Double = 14,
    Decimal = 15,
    DateTime = 16,
    String = 18,
};

// The platform's date-time and time span are the engine's.
using DateTime = engine::DateTime;
using DateTimeKind = engine::DateTimeKind;
using TimeSpan = engine::TimeSpan;
// A type as a value: the JSON writer writes its static fields and properties.
struct TypeObject {
    const Type* type = nullptr;
};
// The single database-null value.
struct DBNull {
    friend bool operator==(const DBNull&, const DBNull&) = default;
};

// Field markers, as the engine and the core library put them on fields.
enum FieldFlags : uint32_t {
    FieldPublic = 1u << 0,
    FieldStatic = 1u << 1,
    FieldNonSerialized = 1u << 2,
    FieldSerializeField = 1u << 3,
    FieldHideInInspector = 1u << 4,
    FieldObsolete = 1u << 5,
    // Declared private (not merely protected): base types do not pass such fields on.
    FieldPrivate = 1u << 6,
};

enum TypeFlags : uint32_t {
    TypeSerializable = 1u << 0,
    TypeValueType = 1u << 1,
    TypeAbstract = 1u << 2,
    TypeEnum = 1u << 3,
    TypeArray = 1u << 4,
    TypePointer = 1u << 5,
    TypeGeneric = 1u << 6,
    TypeGenericDefinition = 1u << 7,
    TypeGenericParameter = 1u << 8,
    TypeEngineObject = 1u << 9,
    TypeList = 1u << 10,        // an untyped-list implementer (growable list)
    TypeDictionary = 1u << 11,  // a string-keyed dictionary of values
    TypeReadsJson = 1u << 12,   // implements IReadJson
    TypeWritesJson = 1u << 13,  // implements IWriteJson
    TypePublicCtor = 1u << 14,
    TypeNonPublicCtor = 1u << 15,
    TypeLayerMask = 1u << 16,
};

struct Type;

// One field of a described type. Values are reached through `address`, which turns a pointer
// to the owning object into a pointer to the field's storage.
struct Field {
    std::string name;
    const Type* type = nullptr;
    uint32_t flags = 0;
    std::function<void*(void* owner)> address;
    // Static fields: the storage itself.
    void* staticAddress = nullptr;
    const Type* declaringType = nullptr;

    bool isPublic() const { return (flags & FieldPublic) != 0; }
    bool isStatic() const { return (flags & FieldStatic) != 0; }
    bool has(uint32_t marker) const { return (flags & marker) != 0; }
};

// One static property (only type objects written by the JSON writer list them).
struct StaticProperty {
    std::string name;
    const Type* type = nullptr;
    uint32_t flags = 0;        // markers on the property
    uint32_t getterFlags = 0;  // markers on its getter; FieldPublic when the getter is public
    bool hasGetter = false;
    void (*read)(void* out) = nullptr;  // writes the value into storage of `type`
};

// The run-time description of one type: the facts that the type toolbox, the JSON writer
// and the JSON binding ask for.
struct Type {
    std::string name;  // declared name, generic arity suffix included ("List`1")
    std::string ns;    // namespace; empty for none
    const Type* declaringType = nullptr;
    const Type* baseType = nullptr;
    const Type* elementType = nullptr;  // arrays, pointers, lists
    std::vector<const Type*> genericArgs;
    std::vector<std::string> genericParamNames;
    uint32_t flags = 0;
    TypeCode code = TypeCode::Object;
    std::size_t size = 0;
    std::vector<Field> fields;  // declared by this type, in declaration order
    std::vector<StaticProperty> staticProperties;
    std::vector<std::pair<std::string, int64_t>> enumValues;  // enumerations: names in order
    bool enumFlags = false;

    // Storage operations; null when the type cannot be made this way.
    void (*construct)(void* at) = nullptr;  // default-constructs into raw storage
    void (*destroy)(void* at) = nullptr;
    void (*copy)(void* to, const void* from) = nullptr;  // assigns into a live value
    // Text form (the platform's ToString) for "any other object".
    std::string (*textForm)(const void* value) = nullptr;
    // Lists and arrays: element count, element address, clear, append one default element.
    std::size_t (*listSize)(const void* list) = nullptr;
    const void* (*listAt)(const void* list, std::size_t i) = nullptr;
    void* (*listAppend)(void* list) = nullptr;
    void (*listClear)(void* list) = nullptr;
    // Dictionaries of text to values: the value slot of a key (inserted when missing, null
    // when the dictionary refuses it) and a walk over the members in enumeration order.
    void* (*dictSlot)(void* dict, const std::string& key) = nullptr;
    bool (*dictHas)(const void* dict, const std::string& key) = nullptr;
    void (*dictForEach)(const void* dict, void* ctx,
                        void (*fn)(void* ctx, const std::string& key, const void* value)) = nullptr;
    // IReadJson / IWriteJson implementers: the interface of a live value.
    bool (*readJson)(void* value, const JsonValue& json) = nullptr;
    std::string (*writeJson)(const void* value, bool pretty) = nullptr;
    // A constructor taking one argument (the platform's Activator with one argument); fills
    // raw storage and answers false when the argument does not suit it.
    bool (*constructFrom)(void* at, const Object& arg) = nullptr;
    // Special write and read rules of the JSON tree's own types; null for the others.
    void (*writeTree)(RecursiveSerializer& s, const void* value) = nullptr;
    void (*readTree)(const JsonValue& value, void* at) = nullptr;

    bool is(uint32_t f) const { return (flags & f) != 0; }
    bool isValueType() const { return is(TypeValueType); }
    bool isArray() const { return is(TypeArray); }
    bool isEnum() const { return is(TypeEnum); }
    bool isGeneric() const { return is(TypeGeneric); }
    bool isEngineObject() const { return is(TypeEngineObject); }
    // Walks the base chain (a type derives from itself here).
    bool derivesFrom(const Type* base) const;
};

// A boxed value of a described type, as "object" is on the platform. Empty for none.
class Object {
public:
    Object() = default;
    Object(const Type* type, std::shared_ptr<void> value) : m_Type(type), m_Value(std::move(value)) {}
    template <class T>
    static Object Box(T value);

    const Type* type() const { return m_Type; }
    void* get() const { return m_Value.get(); }
    explicit operator bool() const { return m_Value != nullptr; }
    template <class T>
    T* as() const;

private:
    const Type* m_Type = nullptr;
    std::shared_ptr<void> m_Value;
};

// Where types are described. Primitives, texts, dates, spans, the JSON tree and the standard
// containers describe themselves; records, enumerations and engine-object types register.
class TypeRegistry {
public:
    // The stable slot of a C++ type; registering later replaces what a first use described.
    static const Type*& slot(const std::type_index& id);
    static void add(const std::type_index& id, const Type* type);
    static const Type* find(const std::type_index& id) { return slot(id); }
};

template <class T, class Enable = void>
struct TypeDescriber;  // specialised below and by registrations

template <class T>
const Type* TypeOf();

namespace detail {

template <class T>
void FillOps(Type& t) {
    t.size = sizeof(T);
    if constexpr (std::is_default_constructible_v<T>) {
        t.construct = [](void* at) { new (at) T(); };
    }
    t.destroy = [](void* at) { static_cast<T*>(at)->~T(); };
    if constexpr (std::is_copy_assignable_v<T>) {
        t.copy = [](void* to, const void* from) { *static_cast<T*>(to) = *static_cast<const T*>(from); };
    }
    if constexpr (std::is_base_of_v<IReadJson, T>) {
        t.flags |= TypeReadsJson;
        t.readJson = [](void* v, const JsonValue& j) { return static_cast<IReadJson*>(static_cast<T*>(v))->ReadJson(j); };
    }
    if constexpr (std::is_base_of_v<IWriteJson, T>) {
        t.flags |= TypeWritesJson;
        t.writeJson = [](const void* v, bool pretty) {
            return static_cast<const IWriteJson*>(static_cast<const T*>(v))->WriteJson(pretty);
        };
    }
}

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsStringMap : std::false_type {};
template <class V, class C, class A>
struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {
    using Value = V;
};
template <class V, class H, class E, class A>
struct IsStringMap<std::unordered_map<std::string, V, H, E, A>> : std::true_type {
    using Value = V;
};

Type* MakePrimitive(TypeCode code);
// A new default value of the type in a box; empty when the type has no construction.
Object MakeBoxed(const Type* type);
void SplitQualifiedName(const std::string& qualified, std::string& name, std::string& ns);
const Type* ObjectType();  // the JSON tree's value, the platform's "object"

}  // namespace detail

// Primitive kinds, texts and the platform's small value types.
template <class T>
struct TypeDescriber<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
    static constexpr TypeCode Code() {
        if constexpr (std::is_same_v<T, bool>) return TypeCode::Boolean;
        else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, char16_t>) return TypeCode::Char;
        else if constexpr (std::is_floating_point_v<T>)
            return sizeof(T) == 4 ? TypeCode::Single : sizeof(T) == 8 ? TypeCode::Double : TypeCode::Decimal;
        else if constexpr (std::is_signed_v<T>)
            return sizeof(T) == 1 ? TypeCode::SByte : sizeof(T) == 2 ? TypeCode::Int16
                 : sizeof(T) == 4 ? TypeCode::Int32 : TypeCode::Int64;
        else
            return sizeof(T) == 1 ? TypeCode::Byte : sizeof(T) == 2 ? TypeCode::UInt16
                 : sizeof(T) == 4 ? TypeCode::UInt32 : TypeCode::UInt64;
    }
    static const Type* Describe() {
        Type* t = detail::MakePrimitive(Code());
        detail::FillOps<T>(*t);
        return t;
    }
};
template <>
struct TypeDescriber<std::string> {
    static const Type* Describe();
};
template <>
struct TypeDescriber<DateTime> {
    static const Type* Describe();
};
template <>
struct TypeDescriber<TimeSpan> {
    static const Type* Describe();
};
template <>
struct TypeDescriber<DBNull> {
    static const Type* Describe();
};
template <>
struct TypeDescriber<void> {
    static const Type* Describe();
};

// Growable lists: the platform's List<T>.
template <class T, class A>
struct TypeDescriber<std::vector<T, A>> {
    static const Type* Describe() {
        using L = std::vector<T, A>;
        auto* t = new Type();
        t->name = "List`1";
        t->ns = "System.Collections.Generic";
        t->flags = TypeGeneric | TypeList | TypePublicCtor;
        t->elementType = TypeOf<T>();
        t->genericArgs = {t->elementType};
        detail::FillOps<L>(*t);
        t->listSize = [](const void* l) { return static_cast<const L*>(l)->size(); };
        t->listAt = [](const void* l, std::size_t i) -> const void* { return &(*static_cast<const L*>(l))[i]; };
        t->listAppend = [](void* l) -> void* { return &static_cast<L*>(l)->emplace_back(); };
        t->listClear = [](void* l) { static_cast<L*>(l)->clear(); };
        return t;
    }
};

// Fixed arrays of the platform (T[]): made with a length, never default-constructed.
template <class T>
struct Array : std::vector<T> {
    using std::vector<T>::vector;
};
template <class T>
struct TypeDescriber<Array<T>> {
    static const Type* Describe() {
        using L = Array<T>;
        auto* t = new Type();
        t->elementType = TypeOf<T>();
        t->name = t->elementType->name + "[]";
        t->ns = t->elementType->ns;
        t->flags = TypeArray;
        detail::FillOps<L>(*t);
        t->listSize = [](const void* l) { return static_cast<const L*>(l)->size(); };
        t->listAt = [](const void* l, std::size_t i) -> const void* { return &(*static_cast<const L*>(l))[i]; };
        t->listAppend = [](void* l) -> void* { return &static_cast<L*>(l)->emplace_back(); };
        t->listClear = [](void* l) { static_cast<L*>(l)->clear(); };
        return t;
    }
};

// String-keyed dictionaries: the platform's Dictionary<string, V>.
template <class M>
struct StringMapDescriber {
    static const Type* Describe() {
        using V = typename detail::IsStringMap<M>::Value;
        auto* t = new Type();
        t->name = "Dictionary`2";
        t->ns = "System.Collections.Generic";
        t->flags = TypeGeneric | TypeDictionary | TypePublicCtor;
        t->genericArgs = {TypeOf<std::string>(), TypeOf<V>()};
        detail::FillOps<M>(*t);
        // Adding a key the map already holds leaves it as it was, as the core map does.
        t->dictSlot = [](void* d, const std::string& key) -> void* {
            auto [it, added] = static_cast<M*>(d)->try_emplace(key);
            return added ? &it->second : nullptr;
        };
        t->dictHas = [](const void* d, const std::string& key) {
            return static_cast<const M*>(d)->count(key) != 0;
        };
        t->dictForEach = [](const void* d, void* ctx, void (*fn)(void*, const std::string&, const void*)) {
            for (const auto& [k, v] : *static_cast<const M*>(d)) fn(ctx, k, &v);
        };
        return t;
    }
};
template <class V, class C, class A>
struct TypeDescriber<std::map<std::string, V, C, A>> : StringMapDescriber<std::map<std::string, V, C, A>> {};
template <class V, class H, class E, class A>
struct TypeDescriber<std::unordered_map<std::string, V, H, E, A>>
    : StringMapDescriber<std::unordered_map<std::string, V, H, E, A>> {};

namespace detail {

// Records that list their fields for the engine's mappers (LS_RECORD) describe themselves
// from that list: serialisable, fields with their markers. The list puts a base's fields
// first; field order here is the record's own first, then each base's.
template <class T>
void DescribeRecordFields(Type& t) {
    t.flags |= TypeSerializable;
    std::vector<std::pair<std::type_index, std::vector<Field>>> groups;
    engine::forEachField<T>([&](const auto& ef) {
        using EF = std::decay_t<decltype(ef)>;
        using Owner = typename EF::OwnerType;
        using V = typename EF::ValueType;
        Field f;
        f.name = std::string(ef.name);
        f.type = TypeOf<V>();
        uint32_t flags = 0;
        if (!engine::hasMark(ef.marks, engine::FieldMark::NonPublic)) flags |= FieldPublic;
        if (engine::hasMark(ef.marks, engine::FieldMark::SerializeField)) flags |= FieldSerializeField;
        if (engine::hasMark(ef.marks, engine::FieldMark::NonSerialized)) flags |= FieldNonSerialized;
        f.flags = flags;
        f.declaringType = &t;
        auto member = ef.member;
        f.address = [member](void* owner) -> void* {
            return &(static_cast<Owner*>(static_cast<T*>(owner))->*member);
        };
        std::type_index owner(typeid(Owner));
        if (groups.empty() || groups.back().first != owner) groups.emplace_back(owner, std::vector<Field>{});
        groups.back().second.push_back(std::move(f));
    });
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        for (Field& f : it->second) t.fields.push_back(std::move(f));
    }
}

}  // namespace detail

// Anything else that was never registered: named from the compiler's own description.
template <class T, class Enable>
struct TypeDescriber {
    static const Type* Describe() {
        auto* t = new Type();
        detail::SplitQualifiedName(engine::typeName(typeid(T)), t->name, t->ns);
        if constexpr (engine::Record<T>) detail::DescribeRecordFields<T>(*t);
        if constexpr (std::is_enum_v<T>) {
            t->flags |= TypeEnum | TypeValueType;
            t->code = TypeDescriber<std::underlying_type_t<T>>::Code();
            if constexpr (engine::NamedEnum<T>) {
                for (const auto& e : engine::enumEntries<T>()) {
                    t->enumValues.emplace_back(std::string(e.name), static_cast<int64_t>(e.value));
                }
            }
        }
        if constexpr (std::is_abstract_v<T>) t->flags |= TypeAbstract;
        else detail::FillOps<T>(*t);
        if constexpr (std::is_default_constructible_v<T>) t->flags |= TypePublicCtor;
        return t;
    }
};

template <class T>
const Type* TypeOf() {
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    static const Type*& s_Slot = TypeRegistry::slot(std::type_index(typeid(U)));
    if (s_Slot == nullptr) s_Slot = TypeDescriber<U>::Describe();
    return s_Slot;
}

template <class T>
Object Object::Box(T value) {
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    return Object(TypeOf<U>(), std::make_shared<U>(std::move(value)));
}

template <class T>
T* Object::as() const {
    if (!m_Value || m_Type == nullptr) return nullptr;
    const Type* want = TypeOf<T>();
    if (m_Type == want || m_Type->derivesFrom(want)) return static_cast<T*>(m_Value.get());
    return nullptr;
}

}  // namespace Larkspan::Mantle
