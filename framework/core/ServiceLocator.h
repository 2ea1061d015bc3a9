#pragma once

#include <typeindex>
#include <unordered_map>

namespace Larkspan {

// Registry of service objects keyed by the type argument they were registered under. It does
// not own what it holds: a scene component registers itself when created and unregisters when
// destroyed.
class ServiceLocator {
public:
    ServiceLocator() = default;

    static ServiceLocator& Default();

    template <class T>
    T* GetService(T* defaultValue = nullptr) const {
        auto it = _Services.find(std::type_index(typeid(T)));
        if (it == _Services.end()) return defaultValue;
        return static_cast<T*>(it->second);
    }

    // A missing value for a type that has an entry removes the entry; for a type without one it
    // stores an entry holding none, which GetService then answers instead of the default.
    template <class T>
    void RegisterService(T* value) {
        std::type_index key(typeid(T));
        if (value != nullptr || _Services.find(key) == _Services.end())
            _Services[key] = value;
        else
            _Services.erase(key);
    }

    template <class T>
    void UnregisterService() {
        _Services.erase(std::type_index(typeid(T)));
    }

    void Clear() { _Services.clear(); }

private:
    std::unordered_map<std::type_index, void*> _Services;
};

}  // namespace Larkspan
