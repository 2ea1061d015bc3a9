/*
 * Keeps a list of copies of one template object and hands out inactive ones. A request looks for a
 * free entry, adds a copy if none is free and growth is allowed, and then sets the copy's active
 * flag and position. The list holds handles, so an entry can turn null when its object is
 * destroyed, and the walks over the list skip such entries.
 */
#include "game/template/PoolSimple.h"

#include "engine/loop/Application.h"

#include <algorithm>

namespace Orchard {

PoolSimple::PoolSimple(std::string poolName, engine::SceneObject* templateObject, int size, bool grow,
                       engine::SceneObject* container)
    : PoolSimple(DeferBuild{}, std::move(poolName), templateObject, size, grow, container) {
    // A virtual call made from a constructor does not reach a derived class, so this build uses
    // the base InitSceneObject. Derived pools take the DeferBuild constructor and call BuildPool
    // from their own.
    BuildPool();
}

PoolSimple::PoolSimple(DeferBuild, std::string poolName, engine::SceneObject* templateObject, int size, bool grow,
                       engine::SceneObject* container)
    : name(std::move(poolName)),
      objectToPool(templateObject),
      poolSize(size),
      willGrow(grow),
      objectsContainer(container) {}

void PoolSimple::BuildPool() {
    pooledObjects.clear();
    if (!objectToPool) return;
    // A negative poolSize is raised to 0 here, since the cast would turn it into a huge size. The
    // loop below then makes no copies.
    pooledObjects.reserve(static_cast<std::size_t>(std::max(poolSize, 0)));
    for (int i = 0; i < poolSize; ++i) {
        engine::SceneObject* copy = engine::SceneObject::instantiate(*objectToPool);
        copy->setActive(false);
        pooledObjects.emplace_back(copy);
        if (objectsContainer) copy->setParent(objectsContainer.get(), true);
        InitSceneObject(copy);
    }
}

void PoolSimple::AddOne() {
    if (!objectToPool) return;
    engine::SceneObject* copy = engine::SceneObject::instantiate(*objectToPool, objectsContainer.get());
    copy->setActive(false);
    pooledObjects.emplace_back(copy);
    InitSceneObject(copy);
}

// The count covers all entries, free or taken: with 10 entries, Reserve(15) adds 5 and Reserve(8)
// adds none.
void PoolSimple::Reserve(int count) {
    if (!willGrow) return;
    while (static_cast<int>(pooledObjects.size()) < count && objectToPool) AddOne();
}

int PoolSimple::GetPooledObjectIndex(bool checkTypeActiveSelf) {
    for (std::size_t i = 0; i < pooledObjects.size(); ++i) {
        // A copy destroyed by its user is never handed out again.
        engine::SceneObject* entry = pooledObjects[i].get();
        if (!entry) continue;
        // The two tests differ for a copy that is active itself under an inactive parent:
        // activeSelf calls it busy, activeInHierarchy calls it free.
        bool busy = checkTypeActiveSelf ? entry->activeSelf() : entry->activeInHierarchy();
        if (!busy) return static_cast<int>(i);
    }
    if (!willGrow || !objectToPool) return -1;
    AddOne();
    // AddOne appends an inactive copy, so the last index is the new free one.
    return static_cast<int>(pooledObjects.size()) - 1;
}

engine::SceneObject* PoolSimple::Take(int index, bool activateObject, const engine::Vector3* position) {
    if (index < 0) return nullptr;
    engine::SceneObject* entry = pooledObjects[static_cast<std::size_t>(index)].get();
    // With activateObject false the copy stays free, and the next request may return the same one
    // until the caller activates it.
    entry->setActive(activateObject);
    if (position) entry->transform().setPosition(*position);
    return entry;
}

engine::SceneObject* PoolSimple::GetPooledObject(bool activateObject) {
    return Take(GetPooledObjectIndex(true), activateObject, nullptr);
}
engine::SceneObject* PoolSimple::GetPooledObject(engine::Vector3 position, bool activateObject) {
    return Take(GetPooledObjectIndex(true), activateObject, &position);
}
engine::SceneObject* PoolSimple::GetHierarchyPooledObject(bool activateObject) {
    return Take(GetPooledObjectIndex(false), activateObject, nullptr);
}
engine::SceneObject* PoolSimple::GetHierarchyPooledObject(engine::Vector3 position, bool activateObject) {
    return Take(GetPooledObjectIndex(false), activateObject, &position);
}

void PoolSimple::ReturnToPoolEverything() {
    // Quitting tears the pool down with its entries; nothing is kept for later.
    if (engine::Application::isQuitting()) return;
    for (auto& handle : pooledObjects) {
        engine::SceneObject* entry = handle.get();
        if (!entry) continue;
        entry->setActive(false);
        if (objectsContainer) entry->setParent(objectsContainer.get(), true);
    }
}

}  // namespace Orchard
