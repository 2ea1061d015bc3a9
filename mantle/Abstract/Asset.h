#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Object.h"
#include "mantle/Static/MAssert.h"
#include "mantle/Static/TypeNames.h"

namespace Larkspan::Mantle {

// Base of the core library's persistent data assets: named objects kept as project data, not
// placed in scenes. The engine has no data assets of its own, so the library keeps them: a
// created asset is owned by the process-wide asset store until it is destroyed.
class Asset : public engine::Object {
public:
    Asset() = default;
    ~Asset() override = default;

    const std::string& name() const override { return m_Name; }
    void setName(std::string name) { m_Name = std::move(name); }

    // Editor-only: reads false in the running game and writing changes nothing.
    bool IsRequiredOnLaunch() const;
    void SetRequiredOnLaunch(bool value);

    void DestroySelf();
    void DestroyOther(engine::Object* other);
    void ValidateOnReload() { OnValidate(); }
    // The settings were edited (editor) or reloaded.
    virtual void OnValidate() {}

    bool IsEnabled() const { return m_Enabled; }
    // Loading and unloading: the enable step registers, the disable step leaves.
    void Enable();
    void Disable();

    // `prepare` sets fields before the first enable, as loading an asset's data does.
    template <class T>
    static bool TryCreate(T*& instance, std::string_view path = {},
                          const std::type_identity_t<std::function<void(T&)>>& prepare = nullptr) {
        return TryCreate<T, T>(instance, path, prepare);
    }
    // Creates an asset of type U for a T slot; U must derive from T.
    template <class T, class U>
    static bool TryCreate(T*& instance, std::string_view path = {},
                          const std::type_identity_t<std::function<void(U&)>>& prepare = nullptr);

    // Destroys an asset now: disabled, then dead to every handle. Its memory is kept until the
    // process resets, so a pointer held across the call stays safe to test.
    static void Destroy(Asset* asset);

protected:
    // The asset starts (its first load), before its first enable.
    virtual void OnAwake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    static Asset* Adopt(std::unique_ptr<Asset> asset);
    std::string m_Name;
    bool m_Enabled = false;
};

template <class T, class U>
bool Asset::TryCreate(T*& instance, std::string_view path,
                      const std::type_identity_t<std::function<void(U&)>>& prepare) {
    instance = nullptr;
    if (MAssert::Fails(std::is_base_of_v<T, U>,
                       TypeNames::Of<U>() + " is not assignable to " + TypeNames::Of<T>() + "!"))
        return false;
    if constexpr (std::is_base_of_v<T, U> && std::is_base_of_v<Asset, U>) {
        auto made = std::make_unique<U>();
        U* raw = made.get();
        if (MAssert::Fails(raw != nullptr, "Object creation for " + TypeNames::Of<U>() + " returned null"))
            return false;
        raw->setName(path.empty() ? TypeNames::Of<U>() : std::string(path));
        Adopt(std::move(made));
        instance = raw;
        static_cast<Asset*>(raw)->OnAwake();
        if (prepare) prepare(*raw);
        raw->Enable();
        if (!raw->alive()) instance = nullptr;
        return true;
    } else {
        return false;
    }
}

}  // namespace Larkspan::Mantle
