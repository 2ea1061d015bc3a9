#pragma once

namespace Larkspan {

// The one implementation of an interface that the framework calls and a module above it
// provides: the upper module implements it, the app installs it at start-up, and the framework
// links only downwards. Installing is wiring, like the engine's start-up hooks, so a test reset
// keeps it. Nothing installed reads as null; each caller says what it does then.
//   Installed<ICloudSaveAccount>::Install(&account);   // online/, called by the app
//   if (auto* account = Installed<ICloudSaveAccount>::Get()) ...
template <class Interface>
class Installed {
public:
    static Interface* Get() { return slot(); }
    // Null takes the implementation out again.
    static void Install(Interface* implementation) { slot() = implementation; }

private:
    static Interface*& slot() {
        static Interface* installed = nullptr;
        return installed;
    }
};

}  // namespace Larkspan
