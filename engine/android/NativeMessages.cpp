/*
 * Hands a message from the calling thread to the main thread as a queued closure, which looks up
 * the target by name and delivers it.
 */
#include "engine/android/NativeMessages.h"

#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/loop/MainThreadQueue.h"

namespace engine {

void NativeMessages::send(std::string objectName, std::string method, std::string argument) {
    MainThreadQueue::post([objectName = std::move(objectName), method = std::move(method),
                           argument = std::move(argument)] {
        // The lookup waits until delivery, so an object that went away after send was called ends
        // in a warning.
        SceneObject* target = SceneObject::find(objectName);
        if (!target) {
            Log::warning("Native message " + method + ": no active object \"" + objectName + "\"");
            return;
        }
        if (target->sendMessage(method, argument) == 0)
            Log::warning("Native message " + method + ": nothing on \"" + objectName + "\" answers it");
    });
}

}  // namespace engine
