#pragma once

#include "engine/core/ProcessRegistry.h"

#include <memory>
#include <typeinfo>

namespace Larkspan {

// Lazy process-wide single instance of a plain class: `class Foo : public Singleton<Foo>`.
// The instance is stored before Initialize runs, so code reached from Initialize that asks for
// Foo::Instance() gets the object being initialised instead of building a second one.
template <class T>
class Singleton {
public:
    virtual ~Singleton() = default;

    static T& Instance() {
        auto& slot = instanceSlot();
        if (!slot) {
            slot.reset(new T());
            slot->Initialize();
        }
        return *slot;
    }

    // True once Instance has built the object (it is never destroyed outside test resets).
    static bool HasInstance() { return static_cast<bool>(instanceSlot()); }

    virtual void Initialize() {}

protected:
    Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    static std::unique_ptr<T>& instanceSlot() {
        static std::unique_ptr<T> instance;
        // Test resets drop the instance so the next case builds a fresh one.
        static engine::ResetOnTestReset reset{std::string("Singleton<") + typeid(T).name() + ">",
                                              [] { instance.reset(); }};
        return instance;
    }
};

}  // namespace Larkspan
