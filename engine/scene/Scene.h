#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event/Signal.h"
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

// How a load treats the scenes already loaded: Single replaces them all, Additive loads the new
// scene beside them and leaves the active scene as it is.
enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    using SceneChanged = std::function<void(Scene previous, Scene next)>;
    using SceneCallback = std::function<void(Scene)>;

    static Scene activeScene();
    // The scene that holds objects marked to survive scene loads ("DontDestroyOnLoad").
    static Scene persistentScene();
    static Scene sceneByName(std::string_view name);
    // The loaded scenes in load order, the persistent one left out.
    static std::vector<Scene> loadedScenes();
    static int sceneCount();
    // Makes a loaded scene the active one (new root objects go there) and announces the change
    // (previous, next) when it is a different scene. Refuses (error, false) a scene that is not
    // loaded and the persistent scene.
    static bool setActiveScene(Scene scene);

    // Loads a registered scene at the start of the next frame, replacing every object that is not
    // persistent. Order when it runs: for each loaded scene in load order, its objects are
    // destroyed and "unloaded" fires for it; the builder runs (its objects are created in the new scene), the active scene changes
    // (previous, next), "loaded" fires, then onLoaded. An unknown name logs an error and gives an
    // operation that is done and failed; onLoaded is not called then.
    static std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name,
                                                          std::function<void()> onLoaded = {});
    // The same in either mode; onLoaded receives the new scene. Additive: at the start of the next
    // frame the builder runs in a new scene beside the loaded ones, then "loaded" fires, then
    // onLoaded; the active scene does not change.
    static std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name, LoadSceneMode mode,
                                                          std::function<void(Scene)> onLoaded = {});
    // Unloads one loaded scene at the start of the next frame: its objects are destroyed,
    // "unloaded" fires; when it was the active scene, the first scene still loaded becomes
    // active and the change is announced. The persistent scene, a scene that is not loaded and
    // the last loaded scene (judged when the unload runs) are refused: an error and an operation
    // that is done and failed.
    static std::shared_ptr<AsyncOperation> unloadSceneAsync(Scene scene, std::function<void()> onUnloaded = {});
    static std::shared_ptr<AsyncOperation> reloadActiveScene(std::function<void()> onLoaded = {});
    // Loads now, inside the call (start-up uses it for the first scene).
    static bool loadSceneNow(std::string_view name);

    // Moves a root object into a loaded scene (the persistent one included).
    static void moveObjectToScene(SceneObject* object, Scene scene);

    // Process-wide until disconnected or reset.
    static Connection addActiveSceneChanged(SceneChanged listener);
    static Connection addSceneLoaded(SceneCallback listener);
    static Connection addSceneUnloaded(SceneCallback listener);
};

}  // namespace engine
