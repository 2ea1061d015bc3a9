#pragma once

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "mantle/Types/Type.h"

namespace Larkspan::Mantle {

// The core library's toolbox over type descriptions: readable names for log lines, default
// construction, element types and field look-up for the JSON layer.
class TypeMembers {
public:
    // Member-selection sets; the bit values are the platform's binding flags.
    static constexpr int INSTANCE_BIT = 4, STATIC_BIT = 8, PUBLIC_BIT = 16, NONPUBLIC_BIT = 32, DECLARED_BIT = 2;
    static constexpr int ALL = 60;
    static constexpr int ALL_DECL = 62;
    static constexpr int INSTANCE = 52;
    static constexpr int STATIC = 56;
    static constexpr int PUBLIC = 28;
    static constexpr int NONPUBLIC = 44;
    static constexpr int ENUMS = 24;

    // "null" for no type; List<string>, Dictionary<string,List<long>>, Outer.Inner, double[].
    static std::string NiceName(const Type* type);
    template <class T>
    static std::string NiceName() {
        return NiceName(TypeOf<T>());
    }
    // For a value whose static type is a base: the registered description of its dynamic
    // type, else the compiler's name without namespaces.
    static std::string NiceName(const std::type_info& info);
    static void AppendNiceName(std::string& builder, const Type* type);

    static Object ConstructDefault(const Type* type, bool nonPublic = false);
    static Object ConstructWith(const Type* type, const Object& arg);
    static bool IsDefaultConstructible(const Type* type, bool nonPublic = false);
    static const Type* GetListElementType(const Type* type);
    static bool IsArrayOrList(const Type* type);
    static bool IsEngineStruct(const Type* type);

    // Markers are field flags here (FieldNonSerialized, FieldSerializeField, ...); fields carry
    // no inherited markers, so `inherit` changes nothing.
    static bool IsDefined(const Field& member, uint32_t marker, bool inherit = false);
    static bool AreAnyDefined(const Field& member, const std::vector<uint32_t>& markers, bool inherit = false);
    static bool IsHidden(const Field& field);

    static bool TryGetField(const Type* type, std::string_view name, const Field*& field, int selection = ALL);
    static bool TryGetSerializableField(const Type* type, std::string_view name, const Field*& field);
    static bool TryGetInternalField(const Type* type, std::string_view name, const Field*& field);
    template <class T>
    static bool TryGetStaticValue(const Type* type, std::string_view name, T& value) {
        const Field* f = nullptr;
        value = T{};
        if (!TryGetField(type, name, f, STATIC) || f->staticAddress == nullptr) return false;
        if (f->type != TypeOf<T>()) return false;
        value = *static_cast<const T*>(f->staticAddress);
        return true;
    }

    // The instance (or static) fields in field order: the type's own in declaration order,
    // then each base's, leaving out what a base declares private.
    static std::vector<const Field*> FieldsInOrder(const Type* type, bool statics = false);
};

}  // namespace Larkspan::Mantle
