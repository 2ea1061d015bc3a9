#pragma once

#include <cstddef>
#include <string>

#include "engine/core/Object.h"

namespace Larkspan::Mantle {

// The object a log line concerns, as the line needs it: its liveness, name, type and scene.
// Engine objects convert to it implicitly, so every `ctx` parameter takes one; a default one
// is "no context".
struct ConsoleContext {
    ConsoleContext() = default;
    ConsoleContext(std::nullptr_t) {}
    ConsoleContext(const engine::Object* object);
    template <class T>
    ConsoleContext(const engine::Handle<T>& handle) : ConsoleContext(static_cast<const engine::Object*>(handle.get())) {
        if (!handle.empty() && !handle.alive()) {
            // Remember that there was an object: a destroyed context is not the same as none.
            Identity = &handle;
            Alive = false;
        }
    }

    const void* Identity = nullptr;  // hashed into once-only keys
    bool Alive = false;
    std::string Name;
    std::string TypeName;
    bool InScene = false;  // a scene object or a component: named by scene path, not asset name
    std::string SceneName;
    bool IsConsole = false;

    bool Present() const { return Identity != nullptr; }
};

}  // namespace Larkspan::Mantle
