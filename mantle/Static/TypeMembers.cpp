/*
 * Answers questions about runtime type descriptions: readable names, default or converting
 * construction, list element types and field lookup. Names are built recursively from the parts of
 * a type and kept in one cache shared by all callers. Construction reports failure by returning an
 * empty Object, though an exception from a type's own constructor passes through. Field searches
 * start at the given type and follow baseType, so a derived field is met before one of the same
 * name in a base.
 */
#include "mantle/Static/TypeMembers.h"

#include <unordered_map>

#include "mantle/Runtime/JsonValue.h"

namespace Larkspan::Mantle {

namespace {

// Filled with the short names on first use, then extended by AppendNiceName. Seeded types never
// reach the general naming code. Both int64_t and long long are listed because on some platforms
// they are distinct types.
std::unordered_map<const Type*, std::string>& NameCache() {
    static std::unordered_map<const Type*, std::string> s_TypeNameCache = [] {
        std::unordered_map<const Type*, std::string> m;
        m[TypeOf<JsonValue>()] = "object";
        m[TypeOf<std::string>()] = "string";
        m[TypeOf<bool>()] = "bool";
        m[TypeOf<int64_t>()] = "long";
        m[TypeOf<long long>()] = "long";
        m[TypeOf<int32_t>()] = "int";
        m[TypeOf<float>()] = "float";
        m[TypeOf<double>()] = "double";
        m[TypeOf<long double>()] = "decimal";
        m[TypeOf<char>()] = "char";
        m[TypeOf<char16_t>()] = "char";
        m[TypeOf<int16_t>()] = "short";
        m[TypeOf<uint8_t>()] = "byte";
        m[TypeOf<uint64_t>()] = "ulong";
        m[TypeOf<unsigned long long>()] = "ulong";
        m[TypeOf<uint32_t>()] = "uint";
        m[TypeOf<uint16_t>()] = "ushort";
        m[TypeOf<int8_t>()] = "sbyte";
        m[TypeOf<void>()] = "void";
        return m;
    }();
    return s_TypeNameCache;
}

// Cuts the generic arity suffix: "List`1" becomes "List". The result is a view into the argument
// and must not outlive it.
std::string_view BareName(const std::string& declared) {
    std::size_t tick = declared.find('`');
    return tick == std::string::npos ? std::string_view(declared) : std::string_view(declared).substr(0, tick);
}

}  // namespace

void TypeMembers::AppendNiceName(std::string& builder, const Type* type) {
    if (type == nullptr) {
        builder += "null";
        return;
    }
    auto& cache = NameCache();
    if (auto it = cache.find(type); it != cache.end()) {
        builder += it->second;
        return;
    }
    // The builder may already hold a caller's text, so the start is remembered and only this
    // type's part is cached at the end.
    std::size_t start = builder.size();
    if (type->isArray()) {
        AppendNiceName(builder, type->elementType);
        builder += "[]";
    } else if (type->is(TypePointer)) {
        AppendNiceName(builder, type->elementType);
        builder += "*";
    } else {
        // A generic parameter is written alone, as "T", without the type that declares it.
        if (type->declaringType != nullptr && !type->is(TypeGenericParameter)) {
            AppendNiceName(builder, type->declaringType);
            builder += '.';
        }
        if (type->isGeneric() || type->is(TypeGenericDefinition)) {
            builder += BareName(type->name);
            builder += '<';
            // A definition has only parameter names to show, as in "Map<K,V>"; a constructed type
            // writes its actual arguments recursively, as in "Map<string,int>".
            if (type->is(TypeGenericDefinition)) {
                for (std::size_t i = 0; i < type->genericParamNames.size(); ++i) {
                    if (i > 0) builder += ',';
                    builder += type->genericParamNames[i];
                }
            } else {
                for (std::size_t i = 0; i < type->genericArgs.size(); ++i) {
                    if (i > 0) builder += ',';
                    AppendNiceName(builder, type->genericArgs[i]);
                }
            }
            builder += '>';
        } else {
            builder += type->name;
        }
    }
    cache[type] = builder.substr(start);
}

std::string TypeMembers::NiceName(const Type* type) {
    std::string s;
    AppendNiceName(s, type);
    return s;
}

// A registered type shares the cached name; for others the name is split and the namespace
// dropped.
std::string TypeMembers::NiceName(const std::type_info& info) {
    if (const Type* t = TypeRegistry::find(std::type_index(info))) return NiceName(t);
    std::string name, ns;
    detail::SplitQualifiedName(engine::typeName(info), name, ns);
    return name;
}

bool TypeMembers::IsDefaultConstructible(const Type* type, bool nonPublic) {
    if (type == nullptr || type->is(TypeAbstract) || type->is(TypeGenericDefinition) || type->isArray()) return false;
    // A value type needs no constructor flag, only a construct function. For the remaining types
    // the flags decide, and a non-public constructor counts only when the caller allows it.
    if (type->isValueType()) return type->construct != nullptr;
    if (type->construct == nullptr) return false;
    return type->is(TypePublicCtor) || (nonPublic && type->is(TypeNonPublicCtor));
}

Object TypeMembers::ConstructDefault(const Type* type, bool nonPublic) {
    if (type == nullptr) return {};
    // Strings are answered before the constructibility test, so they give an empty string whatever
    // their flags say.
    if (type == TypeOf<std::string>()) return Object::Box(std::string());
    if (type->isEngineObject()) return {};
    if (!IsDefaultConstructible(type, nonPublic)) return {};
    return detail::MakeBoxed(type);
}

// Tries conversions in a fixed order and the first that applies decides: text, list copy, the
// type's own constructFrom, then a plain copy of the same type. An empty argument means default
// construction with public constructors only.
Object TypeMembers::ConstructWith(const Type* type, const Object& arg) {
    if (!arg) return ConstructDefault(type, false);
    if (type == nullptr) return {};
    if (type == TypeOf<std::string>()) {
        const Type* at = arg.type();
        return Object::Box(at != nullptr && at->textForm ? at->textForm(arg.get()) : std::string());
    }
    if (type->isEngineObject()) return {};
    const Type* at = arg.type();
    // A list is built from a sequence by copying its elements.
    if (type->listAppend && at != nullptr && at->listSize && at->elementType == type->elementType &&
        type->elementType != nullptr && type->elementType->copy) {
        // Arrays have no parameterless constructor; they are made at the sequence's length.
        Object made = type->isArray() ? detail::MakeBoxed(type) : ConstructDefault(type, true);
        if (!made) return {};
        for (std::size_t i = 0, n = at->listSize(arg.get()); i < n; ++i) {
            type->elementType->copy(type->listAppend(made.get()), at->listAt(arg.get(), i));
        }
        return made;
    }
    if (type->constructFrom) {
        // Raw memory is needed because constructFrom builds the object in place. A type of size
        // zero still gets one byte.
        void* raw = ::operator new(type->size == 0 ? 1 : type->size);
        bool ok = false;
        try {
            // When this throws or returns false, the memory is freed without calling destroy, so
            // constructFrom must leave no live object behind in either case.
            ok = type->constructFrom(raw, arg);
        } catch (...) {
            ::operator delete(raw);
            throw;
        }
        if (!ok) {
            ::operator delete(raw);
            return {};
        }
        // The deleter keeps its own copy of the function pointer and runs it before releasing the
        // memory.
        auto destroy = type->destroy;
        return Object(type, std::shared_ptr<void>(raw, [destroy](void* p) {
                          if (destroy) destroy(p);
                          ::operator delete(p);
                      }));
    }
    if (at == type && type->copy) {
        // Copying needs an existing target, so the type must be default constructible, non-public
        // constructors included; otherwise the result is empty.
        Object made = ConstructDefault(type, true);
        if (made) type->copy(made.get(), arg.get());
        return made;
    }
    return {};
}

const Type* TypeMembers::GetListElementType(const Type* type) {
    if (type == nullptr) return nullptr;
    if (type->isArray()) return type->elementType;
    if (type->is(TypeList)) {
        if (type->isGeneric() && !type->genericArgs.empty()) return type->genericArgs[0];
        // A list without type arguments reports JsonValue, the type named "object" in the name
        // table.
        return TypeOf<JsonValue>();
    }
    return nullptr;
}

bool TypeMembers::IsArrayOrList(const Type* type) {
    return type != nullptr && (type->isArray() || type->is(TypeList));
}

bool TypeMembers::IsEngineStruct(const Type* type) {
    // Unwraps nested containers down to the innermost element, so an array of lists of an engine
    // struct also counts. A list without type arguments ends as null and gives false.
    while (type != nullptr && (type->isArray() || type->is(TypeList))) {
        type = type->isArray() ? type->elementType : (type->genericArgs.empty() ? nullptr : type->genericArgs[0]);
    }
    if (type == nullptr) return false;
    return type->isValueType() && type->ns.rfind("Engine", 0) == 0;
}

bool TypeMembers::IsDefined(const Field& member, uint32_t marker, bool) {
    return member.has(marker);
}

bool TypeMembers::AreAnyDefined(const Field& member, const std::vector<uint32_t>& markers, bool inherit) {
    for (uint32_t m : markers) {
        if (IsDefined(member, m, inherit)) return true;
    }
    return false;
}

bool TypeMembers::IsHidden(const Field& field) {
    return field.has(FieldHideInInspector) || field.has(FieldObsolete);
}

namespace {

// Scope and visibility must both be selected: a public instance field needs PUBLIC_BIT and
// INSTANCE_BIT. DECLARED_BIT further limits the match to the starting type.
bool Selected(const Field& f, int selection, bool declaredHere) {
    bool scopeOk = f.isStatic() ? (selection & TypeMembers::STATIC_BIT) : (selection & TypeMembers::INSTANCE_BIT);
    bool visOk = f.isPublic() ? (selection & TypeMembers::PUBLIC_BIT) : (selection & TypeMembers::NONPUBLIC_BIT);
    bool declOk = declaredHere || !(selection & TypeMembers::DECLARED_BIT);
    return scopeOk && visOk && declOk;
}

}  // namespace

// Lists the type's own fields first, then those of each base. Private base fields are left out,
// and statics come from the starting type alone. The pointers refer into the types' own field
// lists.
std::vector<const Field*> TypeMembers::FieldsInOrder(const Type* type, bool statics) {
    std::vector<const Field*> out;
    bool own = true;
    for (const Type* t = type; t != nullptr; t = t->baseType, own = false) {
        for (const Field& f : t->fields) {
            if (f.isStatic() != statics) continue;
            if (!own && (statics || f.has(FieldPrivate))) continue;
            out.push_back(&f);
        }
    }
    return out;
}

bool TypeMembers::TryGetField(const Type* type, std::string_view name, const Field*& field, int selection) {
    field = nullptr;
    if (type == nullptr) return false;
    bool own = true;
    for (const Type* t = type; t != nullptr; t = t->baseType, own = false) {
        for (const Field& f : t->fields) {
            if (f.name != name || !Selected(f, selection, own)) continue;
            // Inherited statics and private base fields stay hidden even when the selection bits
            // would admit them.
            if (!own && (f.isStatic() || f.has(FieldPrivate))) continue;
            field = &f;
            return true;
        }
        if (selection & DECLARED_BIT) break;
    }
    return false;
}

bool TypeMembers::TryGetSerializableField(const Type* type, std::string_view name, const Field*& field) {
    field = nullptr;
    for (const Type* t = type; t != nullptr; t = t->baseType) {
        for (const Field& f : t->fields) {
            if (f.isStatic() || f.name != name) continue;
            // The first instance field with this name settles the search, private base fields
            // included. If it is not serializable the result is false although field is set, so
            // callers must test the result, not the pointer.
            field = &f;
            return f.isPublic() || f.has(FieldSerializeField);
        }
    }
    return false;
}

bool TypeMembers::TryGetInternalField(const Type* type, std::string_view name, const Field*& field) {
    return TryGetField(type, name, field, NONPUBLIC);
}

}  // namespace Larkspan::Mantle
