#pragma once

#include <string>

namespace engine {

// How the Java side answers the game: a message to a scene object by name, a method by name
// and at most one text argument (a plug-in's "OnShareScreenComplete" to "TrellisReceiver").
// Methods are the ones registered with ComponentTypes::method.
class NativeMessages {
public:
    // Safe from any thread. Delivered on the main thread at the start of the next frame, between
    // frames, to every component of the first active object of that name whose type has the
    // method (SceneObject::sendMessage). A missing object or an object without the method is a
    // warning line.
    static void send(std::string objectName, std::string method, std::string argument = {});
};

}  // namespace engine
