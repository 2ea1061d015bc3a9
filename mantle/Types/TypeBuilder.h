/*
 * Builds the runtime description of a C++ type T through chained calls and hands it to a registry
 * keyed by typeid(T). The constructor allocates one Type and sets what the compiler can tell about
 * T; the chained calls add flags, links, fields, static properties and enumeration values to that
 * same object. Register publishes it and returns the pointer, so it closes the chain. The builder
 * never frees the Type, to which its fields also point back.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "mantle/Types/Type.h"

namespace Larkspan::Mantle {

// Registers the description of a record, enumeration or engine-object type, fields in
// declaration order with their markers. Callers register each type they bind or write once,
// before its first use:
//   TypeBuilder<Score>("Score", "Game").Serializable().Field("best", &Score::best).Register();
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(std::string name, std::string ns = {}) : m_Type(new Type()) {
        m_Type->name = std::move(name);
        m_Type->ns = std::move(ns);
        if constexpr (!std::is_abstract_v<T>) detail::FillOps<T>(*m_Type);
        else m_Type->flags |= TypeAbstract;
        // False for an abstract T and for a private, protected or deleted default constructor.
        if constexpr (std::is_default_constructible_v<T>) m_Type->flags |= TypePublicCtor;
        if constexpr (std::is_enum_v<T>) {
            m_Type->flags |= TypeEnum | TypeValueType;
            // An enumeration takes the code of its underlying type: enum class E : uint8_t gets
            // the code of uint8_t.
            m_Type->code = TypeDescriber<std::underlying_type_t<T>>::Code();
        }
    }

    TypeBuilder& Serializable() { return Flag(TypeSerializable); }
    // A value type (struct): written with all its fields, public or not.
    TypeBuilder& ValueType() { return Flag(TypeValueType); }
    TypeBuilder& EngineObject() { return Flag(TypeEngineObject); }
    TypeBuilder& Abstract() { return Flag(TypeAbstract); }
    // Only a non-public parameterless constructor (C++ cannot tell; the registration says so).
    TypeBuilder& NonPublicConstructor() {
        m_Type->flags &= ~TypePublicCtor;
        return Flag(TypeNonPublicCtor);
    }
    TypeBuilder& Flag(uint32_t f) {
        m_Type->flags |= f;
        return *this;
    }
    template <class Outer>
    TypeBuilder& DeclaredIn() {
        m_Type->declaringType = TypeOf<Outer>();
        return *this;
    }
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        m_Type->baseType = TypeOf<B>();
        return *this;
    }
    TypeBuilder& GenericArgs(std::initializer_list<const Type*> args) {
        m_Type->flags |= TypeGeneric;
        m_Type->genericArgs = args;
        return *this;
    }

    template <class M>
    TypeBuilder& Field(std::string name, M member, uint32_t flags = FieldPublic) {
        using F = typename MemberOf<M>::Value;
        Mantle::Field f;
        f.name = std::move(name);
        f.type = TypeOf<F>();
        f.flags = flags;
        f.declaringType = m_Type;
        // The owner must point to the T object itself: a cast from void* adjusts nothing for a
        // base subobject.
        f.address = [member](void* owner) -> void* { return &(static_cast<T*>(owner)->*member); };
        m_Type->fields.push_back(std::move(f));
        return *this;
    }
    template <class F>
    TypeBuilder& StaticField(std::string name, F* storage, uint32_t flags = FieldPublic) {
        Mantle::Field f;
        f.name = std::move(name);
        f.type = TypeOf<F>();
        f.flags = flags | FieldStatic;
        f.declaringType = m_Type;
        // Only the address is kept, so the storage must outlive the description.
        f.staticAddress = storage;
        m_Type->fields.push_back(std::move(f));
        return *this;
    }
    template <class F, F (*Getter)()>
    TypeBuilder& StaticProperty(std::string name, uint32_t flags = 0, uint32_t getterFlags = FieldPublic) {
        Mantle::StaticProperty p;
        p.name = std::move(name);
        p.type = TypeOf<F>();
        p.flags = flags;
        p.getterFlags = getterFlags;
        p.hasGetter = true;
        // Getter is a template argument, so the lambda captures nothing and calls it afresh at
        // each read. The result is assigned, so out must point to a live F.
        p.read = [](void* out) { *static_cast<F*>(out) = Getter(); };
        m_Type->staticProperties.push_back(std::move(p));
        return *this;
    }
    // Enumerations: the named values in declaration order.
    TypeBuilder& Values(std::initializer_list<std::pair<const char*, T>> values, bool flags = false) {
        // Values are held as signed 64-bit: -1 stays -1, while a uint64_t above INT64_MAX turns
        // negative.
        for (auto& [n, v] : values) m_Type->enumValues.emplace_back(n, static_cast<int64_t>(v));
        m_Type->enumFlags = flags;
        return *this;
    }

    const Type* Register() {
        TypeRegistry::add(std::type_index(typeid(T)), m_Type);
        return m_Type;
    }

private:
    template <class M>
    struct MemberOf;
    // Splits a member pointer type: int Score::* gives Value = int. The primary template has no
    // body, so Field with anything else fails to compile.
    template <class F, class C>
    struct MemberOf<F C::*> {
        using Value = F;
    };

    Type* m_Type;
};

}  // namespace Larkspan::Mantle
