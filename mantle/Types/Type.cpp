/*
 * Holds the process-wide table of type descriptions and builds those for texts, dates, spans, the
 * database null and void. TypeOf, in the header, asks the table for a slot and fills it from a
 * describer on first use; add can later put another description in that same slot. The detail
 * helpers serve the describers by splitting names and starting primitive descriptions, and
 * MakeBoxed uses a finished description to create a value.
 */
#include "mantle/Types/Type.h"


namespace Larkspan::Mantle {

bool Type::derivesFrom(const Type* base) const {
    // Compares descriptions by address, not by name; a null base answers false, since the walk
    // stops before testing null.
    for (const Type* t = this; t != nullptr; t = t->baseType) {
        if (t == base) return true;
    }
    return false;
}

namespace {

// Descriptions live for the whole process; the map is never torn down so that they stay
// reachable (and TypeOf's cached slots valid) during static destruction.
std::unordered_map<std::type_index, const Type*>& Slots() {
    static auto* s_Slots = new std::unordered_map<std::type_index, const Type*>();
    return *s_Slots;
}

}  // namespace

const Type*& TypeRegistry::slot(const std::type_index& id) {
    // An unknown id is inserted with a null description, even on a mere lookup. References to the
    // map's elements survive rehashing, which lets TypeOf keep one for good.
    return Slots()[id];
}

void TypeRegistry::add(const std::type_index& id, const Type* type) {
    // A registration that replaces an earlier one keeps the old description alive: fields
    // and names handed out before may still point into it.
    static auto* s_Replaced = new std::vector<const Type*>();
    const Type*& s = slot(id);
    if (s != nullptr && s != type) s_Replaced->push_back(s);
    // Writes through the shared slot, so every TypeOf that cached the reference sees the new
    // description.
    s = type;
}

namespace detail {

void SplitQualifiedName(const std::string& qualified, std::string& name, std::string& ns) {
    // Template arguments may hold "::" of their own; only the outer name is split.
    int depth = 0;
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i + 1 < qualified.size(); ++i) {
        char c = qualified[i];
        // Later matches overwrite cut, so the last outer "::" wins: "a::b::C<d::E>" gives the name
        // "C<d::E>" and the namespace "a.b".
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        else if (depth == 0 && c == ':' && qualified[i + 1] == ':') cut = i;
    }
    if (cut == std::string::npos) {
        name = qualified;
        ns.clear();
        return;
    }
    name = qualified.substr(cut + 2);
    ns.clear();
    for (std::size_t i = 0; i < cut; ++i) {
        if (qualified[i] == ':' && i + 1 < cut && qualified[i + 1] == ':') {
            ns += '.';
            ++i;
        } else {
            ns += qualified[i];
        }
    }
}

Type* MakePrimitive(TypeCode code) {
    auto* t = new Type();
    t->ns = "System";
    t->code = code;
    t->flags = TypeValueType | TypePublicCtor;
    switch (code) {
        case TypeCode::Boolean: t->name = "Boolean"; break;
        case TypeCode::Char: t->name = "Char"; break;
        case TypeCode::SByte: t->name = "SByte"; break;
        case TypeCode::Byte: t->name = "Byte"; break;
        case TypeCode::Int16: t->name = "Int16"; break;
        case TypeCode::UInt16: t->name = "UInt16"; break;
        case TypeCode::Int32: t->name = "Int32"; break;
        case TypeCode::UInt32: t->name = "UInt32"; break;
        case TypeCode::Int64: t->name = "Int64"; break;
        case TypeCode::UInt64: t->name = "UInt64"; break;
        case TypeCode::Single: t->name = "Single"; break;
        case TypeCode::Double: t->name = "Double"; break;
        case TypeCode::Decimal: t->name = "Decimal"; break;
        // Codes without a case get this name, so the DateTime and TimeSpan describers set their
        // own afterwards.
        default: t->name = "Object"; break;
    }
    return t;
}

Object MakeBoxed(const Type* type) {
    if (type == nullptr || type->construct == nullptr) return {};
    // Raw storage comes first because construct builds in place; if it throws, no object exists
    // and only the memory is released.
    void* raw = ::operator new(type->size == 0 ? 1 : type->size);
    try {
        type->construct(raw);
    } catch (...) {
        ::operator delete(raw);
        throw;
    }
    // The deleter keeps its own copy of the function pointer, so releasing the box never reads the
    // description.
    auto destroy = type->destroy;
    return Object(type, std::shared_ptr<void>(raw, [destroy](void* p) {
                      if (destroy) destroy(p);
                      ::operator delete(p);
                  }));
}

}  // namespace detail

const Type* TypeDescriber<std::string>::Describe() {
    auto* t = new Type();
    t->name = "String";
    t->ns = "System";
    t->code = TypeCode::String;
    detail::FillOps<std::string>(*t);
    t->textForm = [](const void* v) { return *static_cast<const std::string*>(v); };
    return t;
}

const Type* TypeDescriber<DateTime>::Describe() {
    Type* t = detail::MakePrimitive(TypeCode::DateTime);
    t->name = "DateTime";
    detail::FillOps<DateTime>(*t);
    return t;
}

const Type* TypeDescriber<TimeSpan>::Describe() {
    Type* t = detail::MakePrimitive(TypeCode::Object);
    t->name = "TimeSpan";
    detail::FillOps<TimeSpan>(*t);
    return t;
}

const Type* TypeDescriber<DBNull>::Describe() {
    auto* t = new Type();
    t->name = "DBNull";
    t->ns = "System";
    t->code = TypeCode::DBNull;
    detail::FillOps<DBNull>(*t);
    return t;
}

const Type* TypeDescriber<void>::Describe() {
    auto* t = new Type();
    t->name = "Void";
    t->ns = "System";
    t->flags = TypeValueType;
    t->code = TypeCode::Empty;
    // No storage operations are filled in, so MakeBoxed answers an empty Object for void.
    return t;
}

}  // namespace Larkspan::Mantle
