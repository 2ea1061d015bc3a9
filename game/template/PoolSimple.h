#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Orchard {

// Copies of one template object, reused instead of created and destroyed while a level plays.
// A copy is free while it is inactive: activating it takes it, deactivating it gives it back.
// The copies are scene objects and die with the scene; the pool only ever deactivates them.
class PoolSimple {
public:
    PoolSimple() = default;
    // Builds the pool at once: poolSize inactive copies under the container (when given).
    PoolSimple(std::string name, engine::SceneObject* objectToPool, int poolSize = 10, bool willGrow = true,
               engine::SceneObject* objectsContainer = nullptr);
    virtual ~PoolSimple() = default;

    // A free copy by its own active flag, activated (or not) as asked; null when none is free and
    // the pool may not grow.
    engine::SceneObject* GetPooledObject(bool activateObject = true);
    engine::SceneObject* GetPooledObject(engine::Vector3 position, bool activateObject = true);
    // The same with freedom judged by the copy's activity in the hierarchy.
    engine::SceneObject* GetHierarchyPooledObject(bool activateObject = true);
    engine::SceneObject* GetHierarchyPooledObject(engine::Vector3 position, bool activateObject = true);
    // The first free copy's index, growing the pool by one when allowed; -1 otherwise.
    int GetPooledObjectIndex(bool checkTypeActiveSelf);
    // Deactivates every copy and puts it back under the container.
    void ReturnToPoolEverything();
    // A growing pool makes copies up to `count` now, so none is made while it is in use.
    void Reserve(int count);

    const std::vector<engine::Handle<engine::SceneObject>>& PooledObjects() const { return pooledObjects; }

    std::string name;
    engine::Handle<engine::SceneObject> objectToPool;
    int poolSize = 10;
    bool willGrow = true;
    engine::Handle<engine::SceneObject> objectsContainer;

protected:
    struct DeferBuild {};
    // For derived pools whose InitSceneObject must see their own members: they build themselves.
    PoolSimple(DeferBuild, std::string name, engine::SceneObject* objectToPool, int poolSize, bool willGrow,
               engine::SceneObject* objectsContainer);
    void BuildPool();
    // Called once for every copy right after it is made.
    virtual void InitSceneObject(engine::SceneObject* copy) { (void)copy; }

    std::vector<engine::Handle<engine::SceneObject>> pooledObjects;

private:
    void AddOne();
    engine::SceneObject* Take(int index, bool activateObject, const engine::Vector3* position);
};

// A pool that also keeps one T component of each copy, in the same order as the copies.
template <class T>
class PoolSimpleComponent : public PoolSimple {
public:
    PoolSimpleComponent(std::string name, engine::SceneObject* objectToPool, int poolSize = 10, bool willGrow = true,
                        engine::SceneObject* objectsContainer = nullptr)
        : PoolSimple(DeferBuild{}, std::move(name), objectToPool, poolSize, willGrow, objectsContainer) {
        BuildPool();
    }

    // The component of the first free copy (not activated: the caller does that), or null.
    T* GetPooledComponent(bool checkTypeActiveSelf = true) {
        int index = GetPooledObjectIndex(checkTypeActiveSelf);
        if (index < 0 || index >= static_cast<int>(pooledComponents.size())) return nullptr;
        return pooledComponents[static_cast<std::size_t>(index)].get();
    }

    const std::vector<engine::Handle<T>>& PooledComponents() const { return pooledComponents; }

protected:
    void InitSceneObject(engine::SceneObject* copy) override {
        if (pooledComponents.empty()) pooledComponents.reserve(static_cast<std::size_t>(std::max(poolSize, 1)));
        pooledComponents.push_back(engine::Handle<T>(copy->getComponent<T>()));
    }

private:
    std::vector<engine::Handle<T>> pooledComponents;
};

}  // namespace Orchard
