#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine/AsyncOperation.h"

namespace engine {

class SceneObject;

// A scene's identity, a small value. Each load makes a new identity, so a scene value taken
// before a reload is no longer loaded afterwards even though the name is the same.
struct Scene {
    int handle = 0;

    bool isValid() const { return handle != 0; }
    // "" for an invalid scene.
    std::string name() const;
    // Registration index of the scene's builder; -1 for the persistent set and invalid scenes.
    int index() const;
    bool isLoaded() const;
    // Root objects of the scene, in creation order.
    std::vector<SceneObject*> rootObjects() const;

    bool operator==(const Scene&) const = default;
};

// Scenes are C++ builder functions registered by name; a builder creates the scene's objects.
class SceneRegistry {
public:
    using Builder = std::function<void()>;
    // Registering a name again replaces its builder and keeps its index.
    static void add(std::string name, Builder builder);
    static bool has(std::string_view name);
    // -1 when not registered.
    static int indexOf(std::string_view name);
    static std::string nameAt(int index);
    static int count();
};

// Registers a scene builder for the life of a static.
struct SceneRegistration {
    SceneRegistration(std::string name, SceneRegistry::Builder builder) {
        SceneRegistry::add(std::move(name), std::move(builder));
    }
};

class SceneManager {
public:
    using SceneChanged = std::function<void(Scene previous, Scene next)>;
    using SceneCallback = std::function<void(Scene)>;

    static Scene activeScene();
    // The scene that holds objects marked to survive scene loads ("DontDestroyOnLoad").
    static Scene persistentScene();
    static Scene sceneByName(std::string_view name);

    // Loads a registered scene at the start of the next frame, replacing every object that is not
    // persistent. Order when it runs: the old scene's objects are destroyed, "unloaded" fires for
    // it, the builder runs (its objects are created in the new scene), the active scene changes
    // (previous, next), "loaded" fires, then onLoaded. An unknown name logs an error and gives an
    // operation that is done and failed; onLoaded is not called then.
    static std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name,
                                                          std::function<void()> onLoaded = {});
    static std::shared_ptr<AsyncOperation> reloadActiveScene(std::function<void()> onLoaded = {});
    // Loads now, inside the call (start-up uses it for the first scene).
    static bool loadSceneNow(std::string_view name);

    // Moves a root object into a loaded scene (the persistent one included).
    static void moveObjectToScene(SceneObject* object, Scene scene);

    // Listener ids are shared by the three lists.
    static int addActiveSceneChanged(SceneChanged listener);
    static int addSceneLoaded(SceneCallback listener);
    static int addSceneUnloaded(SceneCallback listener);
    static void removeListener(int id);
};

}  // namespace engine
