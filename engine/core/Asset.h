#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"

namespace engine {

// Base of the shared things that live outside every scene: materials, clips, sprites, textures,
// data. Scene loads leave them alone; each lives until it is released (Object::destroy and
// destroyImmediate release it too), and from then on every handle to it reads as none.
//   auto* clip = Asset::create<Clip>("Smash", samples);
//   renderer->setMaterial(material);      // shared by handle
//   Asset::release(clip);                 // when nothing needs it any more
class Asset : public Object {
public:
    const std::string& name() const override { return m_Name; }
    void setName(std::string name) { m_Name = std::move(name); }

    // Makes one, kept by the engine until released.
    template <class T, class... Args>
    static T* create(std::string name, Args&&... args) {
        static_assert(std::is_base_of_v<Asset, T>, "assets derive from engine::Asset");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        raw->setName(std::move(name));
        adopt(std::move(owned));
        return raw;
    }
    // Releases at once: onRelease runs, then every handle reads as none; the memory goes at the
    // end of the frame, so a pointer held across the call stays safe to test. Null and released
    // assets are ignored.
    static void release(Asset* asset);
    // Assets made and not yet released.
    static int count();

protected:
    // Gives back what the asset holds outside itself (a texture on the graphics card, a sound).
    virtual void onRelease() {}

private:
    friend class World;
    static void adopt(std::unique_ptr<Asset> asset);

    std::string m_Name;
    size_t m_StoreIndex = 0;
};

}  // namespace engine
