#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;
class SceneObject;

// The callbacks a component type overrides; the world lists a component only for those, so a
// type pays for no callback it leaves alone.
enum ComponentCallback : uint16_t {
    kCallsFixedUpdate = 1 << 0,
    kCallsUpdate = 1 << 1,
    kCallsLateUpdate = 1 << 2,
    kCallsPause = 1 << 3,
    kCallsFocus = 1 << 4,
    kCallsLowMemory = 1 << 5,
    kCallsQuit = 1 << 6,
    kCallsEverything = 0x7f,
};

// What the engine knows of one component class: a dense id (the index of its per-type lists),
// its name, how to copy it, which callbacks it overrides and, once registered by name, how to make
// one and which methods a message may call. One record per exact C++ type, for the life of the
// process; componentType<T>() gives it.
class ComponentType {
public:
    using Clone = std::unique_ptr<Component> (*)(const Component&);
    using Factory = std::unique_ptr<Component> (*)();
    // A message handler: the component and the message's text argument (empty when none).
    using Method = std::function<void(Component&, std::string_view)>;

    ComponentType(const ComponentType&) = delete;
    ComponentType& operator=(const ComponentType&) = delete;

    uint32_t id() const { return m_Id; }
    // The registered name, else the C++ name ("Game::Ball").
    const std::string& name() const { return m_Name; }
    const std::type_info& info() const { return *m_Info; }
    // Null for a type that declares itself not copyable.
    Clone clone() const { return m_Clone; }
    uint16_t callbacks() const { return m_Callbacks; }
    bool calls(ComponentCallback callback) const { return (m_Callbacks & callback) != 0; }

    // Whether the component is one of this type (this very type or one derived from it): one table
    // look-up by its exact type after the first time. Inline (in Component.h): every lookup by
    // type asks it of each component it passes.
    inline bool matches(const Component& c) const;

    // Every type the engine has met so far, by id.
    static const std::vector<const ComponentType*>& all();

private:
    template <class T>
    friend const ComponentType& componentType();
    friend class ComponentTypes;
    using Test = bool (*)(const Component&);
    ComponentType(const std::type_info& info, Clone clone, Test test, uint16_t callbacks);
    // The first test of an exact type, which fills the table.
    bool learn(const Component& c) const;

    uint32_t m_Id;
    const std::type_info* m_Info;
    std::string m_Name;
    Clone m_Clone;
    Test m_Test;
    uint16_t m_Callbacks;
    Factory m_Factory = nullptr;
    std::vector<std::pair<std::string, Method>> m_Methods;
    // By exact type id: 0 not known yet, 1 one of these, 2 not.
    mutable std::vector<uint8_t> m_Derived;
};

namespace detail {

// Which callbacks T overrides, decided at compile time. A callback named through T that is not
// accessible from here is one T (or a class between it and Component) declared again, so it is
// overridden; an accessible one is overridden when it no longer is Component's own.
struct CallbackProbe {
    template <class T>
    static constexpr uint16_t callbacks();
};

template <class T>
std::unique_ptr<Component> cloneAs(const Component& c) {
    return std::make_unique<T>(static_cast<const T&>(c));
}

template <class T>
bool isInstance(const Component& c) {
    // A cast to a base would be folded to a test of a reference's address.
    if constexpr (std::is_base_of_v<T, Component>) return true;
    else return dynamic_cast<const T*>(&c) != nullptr;
}

}  // namespace detail

template <class T>
const ComponentType& componentType() {
    static_assert(std::is_base_of_v<Component, T>, "component types derive from engine::Component");
    ComponentType::Clone clone = nullptr;
    if constexpr (std::is_copy_constructible_v<T>) clone = &detail::cloneAs<T>;
    static const ComponentType* type =
        new ComponentType(typeid(T), clone, &detail::isInstance<T>, detail::CallbackProbe::callbacks<T>());
    return *type;
}

// Component types by name, for code that names them in data or messages: a factory per name, and
// the methods a message may call by name with at most one text argument.
//   ComponentTypes::add<Ball>("Ball");
//   ComponentTypes::method<Receiver>("OnAdLoaded", &Receiver::onAdLoaded);   // void(std::string_view)
//   ComponentTypes::method<Receiver>("Refresh", &Receiver::refresh);         // void()
//   ComponentTypes::method<Effects>("playFX", &Effects::playFX);              // void(int)
// Registrations are code: they last for the process (a test reset keeps them).
class ComponentTypes {
public:
    // Registers T under `name` (a name registered again moves to the new type).
    template <class T>
    static void add(std::string name) {
        static_assert(std::is_default_constructible_v<T>, "a type made by name needs a default constructor");
        registerType(componentType<T>(), std::move(name), [] { return std::unique_ptr<Component>(new T()); });
    }
    template <class T>
    static void method(std::string name, void (T::*call)(std::string_view)) {
        addMethod(componentType<T>(), std::move(name),
                  [call](Component& c, std::string_view arg) { (static_cast<T&>(c).*call)(arg); });
    }
    template <class T>
    static void method(std::string name, void (T::*call)(const std::string&)) {
        addMethod(componentType<T>(), std::move(name),
                  [call](Component& c, std::string_view arg) { (static_cast<T&>(c).*call)(std::string(arg)); });
    }
    template <class T>
    static void method(std::string name, void (T::*call)()) {
        addMethod(componentType<T>(), std::move(name), [call](Component& c, std::string_view) { (static_cast<T&>(c).*call)(); });
    }
    // A number argument (animation events pass their int or float this way): an empty text is 0;
    // a text that is no number is a warning in the log and the method is not called.
    template <class T>
    static void method(std::string name, void (T::*call)(int)) {
        addMethod(componentType<T>(), name, [call, name](Component& c, std::string_view arg) {
            if (auto v = intArgument(c, name, arg)) (static_cast<T&>(c).*call)(*v);
        });
    }
    template <class T>
    static void method(std::string name, void (T::*call)(float)) {
        addMethod(componentType<T>(), name, [call, name](Component& c, std::string_view arg) {
            if (auto v = floatArgument(c, name, arg)) (static_cast<T&>(c).*call)(*v);
        });
    }

    // The type registered under the name, or null.
    static const ComponentType* find(std::string_view name);
    // A new component of the named type, or null (with an error in the log) for an unknown name.
    static std::unique_ptr<Component> make(std::string_view name);
    // The handler for `name` the component answers to: its own type's, else the first registered
    // for a type it derives from. Null when it has none.
    static const ComponentType::Method* methodFor(const Component& component, std::string_view name);

private:
    static std::optional<int> intArgument(const Component& c, const std::string& method, std::string_view arg);
    static std::optional<float> floatArgument(const Component& c, const std::string& method, std::string_view arg);
    static void registerType(const ComponentType& type, std::string name, ComponentType::Factory factory);
    static void addMethod(const ComponentType& type, std::string name, ComponentType::Method method);
};

// Registers a type by name for the life of a static: `static engine::ComponentTypeRegistration<Ball> r{"Ball"};`
template <class T>
struct ComponentTypeRegistration {
    explicit ComponentTypeRegistration(std::string name) { ComponentTypes::add<T>(std::move(name)); }
};

}  // namespace engine
