/*
 * Keeps the process-wide records of component types and answers questions about them by id, by
 * name and by component. Each record adds itself to one list when constructed, and registration by
 * name later gives it a factory and message handlers. Lookups by name go through a map that points
 * at the same records, while derived-type tests are cached inside each record by the exact type's
 * id. The shared tables are changed without any locking.
 */
#include "engine/core/ComponentType.h"

#include <charconv>
#include <map>

#include "engine/core/Component.h"
#include "engine/core/TypeName.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// Types are code: they are met once and kept for the process.
std::vector<const ComponentType*>& types() {
    static std::vector<const ComponentType*> all;
    return all;
}

// The transparent comparator lets find take a string_view without building a string.
std::map<std::string, const ComponentType*, std::less<>>& byName() {
    static std::map<std::string, const ComponentType*, std::less<>> names;
    return names;
}

}  // namespace

// The id is the list's size before this record is appended, so a record's id is also its index in
// the list.
ComponentType::ComponentType(const std::type_info& info, Clone clone, Test test, uint16_t callbacks)
    : m_Id(static_cast<uint32_t>(types().size())),
      m_Info(&info),
      m_Name(typeName(info)),
      m_Clone(clone),
      m_Test(test),
      m_Callbacks(callbacks) {
    types().push_back(this);
}

const std::vector<const ComponentType*>& ComponentType::all() { return types(); }

bool ComponentType::learn(const Component& c) const {
    const ComponentType* exact = c.m_Type;
    // Without an exact type there is no id to cache under, so the test runs on each call.
    if (!exact) return m_Test(c);
    // The table grows on demand, since types can be met after this record was made. An exact type
    // with id 7 needs 8 entries, and new ones start at 0, not known yet.
    if (m_Derived.size() <= exact->m_Id) m_Derived.resize(exact->m_Id + 1, 0);
    uint8_t& known = m_Derived[exact->m_Id];
    if (known == 0) known = m_Test(c) ? 1 : 2;
    return known == 1;
}

namespace {

template <class N>
std::optional<N> numberArgument(const Component& c, const std::string& method, std::string_view arg) {
    if (arg.empty()) return N{};
    N v{};
    auto [end, error] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
    // The whole text must be consumed: "12abc" parses as 12 but stops at the "a", so it is
    // refused. Out-of-range numbers are refused through the error code.
    if (error != std::errc() || end != arg.data() + arg.size()) {
        Log::warning("Message " + method + " wants a number, not \"" + std::string(arg) + "\"", &c);
        return std::nullopt;
    }
    return v;
}

}  // namespace

std::optional<int> ComponentTypes::intArgument(const Component& c, const std::string& method, std::string_view arg) {
    return numberArgument<int>(c, method, arg);
}

std::optional<float> ComponentTypes::floatArgument(const Component& c, const std::string& method,
                                                   std::string_view arg) {
    return numberArgument<float>(c, method, arg);
}

void ComponentTypes::registerType(const ComponentType& type, std::string name, ComponentType::Factory factory) {
    auto& t = const_cast<ComponentType&>(type);
    auto& names = byName();
    // When a name moves to another type, its former holder loses its factory and goes back to its
    // C++ name. Registering the same type again under its name skips this.
    if (auto it = names.find(name); it != names.end() && it->second != &type) {
        auto& previous = const_cast<ComponentType&>(*it->second);
        previous.m_Factory = nullptr;
        previous.m_Name = typeName(previous.info());
    }
    t.m_Factory = factory;
    t.m_Name = name;
    names[std::move(name)] = &type;
}

void ComponentTypes::addMethod(const ComponentType& type, std::string name, ComponentType::Method method) {
    auto& methods = const_cast<ComponentType&>(type).m_Methods;
    // A name added again for the same type replaces the handler instead of adding a second.
    for (auto& [existing, call] : methods)
        if (existing == name) {
            call = std::move(method);
            return;
        }
    methods.emplace_back(std::move(name), std::move(method));
}

const ComponentType* ComponentTypes::find(std::string_view name) {
    auto& names = byName();
    auto it = names.find(name);
    return it == names.end() ? nullptr : it->second;
}

std::unique_ptr<Component> ComponentTypes::make(std::string_view name) {
    const ComponentType* type = find(name);
    if (!type || !type->m_Factory) {
        Log::error("No component type is registered as '" + std::string(name) + "'");
        return nullptr;
    }
    return type->m_Factory();
}

const ComponentType::Method* ComponentTypes::methodFor(const Component& c, std::string_view name) {
    auto own = [&](const ComponentType& t) -> const ComponentType::Method* {
        // The result points into the type's vector, so adding another method to that type may
        // invalidate it.
        for (auto& [method, call] : t.m_Methods)
            if (method == name) return &call;
        return nullptr;
    };
    if (!c.m_Type) return nullptr;
    if (auto* m = own(*c.m_Type)) return m;
    // Walks the types in id order, so when several bases have the method, the type met first wins,
    // whatever order the handlers were added in.
    for (const ComponentType* t : types())
        if (t != c.m_Type && !t->m_Methods.empty())
            if (auto* m = own(*t); m && t->matches(c)) return m;
    return nullptr;
}

}  // namespace engine
