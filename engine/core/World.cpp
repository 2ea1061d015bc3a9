/*
 * Holds the object tree and runs its components' callbacks. Objects come in through adopt,
 * components through attach or instantiate; refreshActive then works out what is active and calls
 * onCreate, onEnable and onDisable down the tree. Enabling puts a component on the phase lists and
 * the start queue, and runStarts has to reach it before the fixed, update and late phases will
 * call it. Destroyed things are marked dead and moved to a graveyard, which flushDestroys empties
 * once no walk holds it. Callbacks can change the tree in the middle of a walk, so walks take
 * snapshots and check liveness again.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <array>
#include <deque>
#include <typeinfo>

#include "engine/core/ProcessRegistry.h"
#include "engine/core/TypeName.h"
#include "engine/log/Log.h"

namespace engine {

// A callback that throws is logged with its object, and the caller goes on with the next one, as a
// failing routine is: one faulty component must not end the frame for all the others.
template <class F>
void World::guarded(Object& o, const char* callback, F&& call) {
    // The object is read again after a throw, for its dynamic type and as the log's context, so
    // its memory must outlast the callback even if the callback destroyed it.
    try {
        call();
    } catch (...) {
        Log::exception(std::string(callback) + " of " + typeName(typeid(o)) +
                           " failed: " + exceptionMessage(std::current_exception()),
                       &o);
    }
}

namespace {

// The snapshots refreshActive takes, one pair of buffers per nesting depth, kept between calls so
// that activating pooled objects allocates nothing once the buffers have grown.
// Plain pointers: nothing is freed while a walk holds the graveyard (see GraveyardHold), so a
// pointer stays readable and `alive()` tells whether a callback destroyed it meanwhile.
struct ActivationSnapshot {
    std::vector<Component*> components;
    std::vector<SceneObject*> children;
};
// A deque because growing at the end leaves existing elements in place; outer leases hold pointers
// into it while inner ones add buffers.
std::deque<ActivationSnapshot> s_ActivationSnapshots;
// The number of leases now held, which is also the index of the next free pair of buffers.
size_t s_ActivationDepth = 0;

// Leases must end in the reverse order of their start, as locals do. A refreshActive on a parent
// takes pair 0, the call for its child takes pair 1, and a destroyObject made from that child's
// callback takes pair 2.
class ActivationLease {
public:
    ActivationLease() {
        if (s_ActivationSnapshots.size() <= s_ActivationDepth) s_ActivationSnapshots.emplace_back();
        m_Snapshot = &s_ActivationSnapshots[s_ActivationDepth++];
    }
    ~ActivationLease() {
        m_Snapshot->components.clear();
        m_Snapshot->children.clear();
        --s_ActivationDepth;
    }
    // A copy would lower the depth a second time and hand a pair still in use to the next lease.
    ActivationLease(const ActivationLease&) = delete;
    ActivationLease& operator=(const ActivationLease&) = delete;
    ActivationSnapshot& snapshot() { return *m_Snapshot; }

private:
    ActivationSnapshot* m_Snapshot;
};

}  // namespace

// Reads the parent's stored flag without walking further up, so a parent must be refreshed before
// its children. A root counts as having an active parent, except in the template scene, which is
// what keeps templates asleep.
bool World::parentActive(const SceneObject& o) {
    return o.m_Parent ? o.m_Parent->m_ActiveInHierarchy : o.m_SceneHandle != kTemplateScene;
}

World& World::get() {
    // Never destroyed: at process exit the components' destructors would otherwise run after
    // statics they talk to are gone. What the world still holds is reclaimed by the OS.
    static World* world = new World();
    static ResetOnTestReset reset{"World", [] {
        world->clear();
        detail::resetSceneState();
    }};
    return *world;
}

World::World() {
    // Stored under its fixed key, not through createScene, so it takes no number from the counter.
    // clear() sets up the same two scenes again.
    m_Scenes[kPersistentScene] = SceneRecord{"DontDestroyOnLoad", -1, true};
    m_InitialScene = createScene("Untitled", -1);
    m_ActiveScene = m_InitialScene;
}

int World::createScene(std::string name, int index) {
    // The counter goes on rising even across clear(), so a handle kept from an earlier scene does
    // not come to mean a later one.
    int handle = m_NextScene++;
    m_Scenes[handle] = SceneRecord{std::move(name), index, true};
    return handle;
}

int World::sceneByName(std::string_view name) const {
    // Goes from the highest handle down, so the newest loaded scene wins when names repeat: with
    // handles 3 and 5 both named "Level", 5 is returned. The result is 0 when no loaded scene has
    // the name.
    for (auto it = m_Scenes.rbegin(); it != m_Scenes.rend(); ++it)
        if (it->second.loaded && it->second.name == name) return it->first;
    return 0;
}

World::SceneRecord* World::sceneRecord(int handle) {
    auto it = m_Scenes.find(handle);
    return it == m_Scenes.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
// Objects

SceneObject* World::adopt(std::unique_ptr<SceneObject> owned, SceneObject* parent) {
    // Leaves m_ActiveInHierarchy to the caller: createObject works it out, while createTemplate
    // and instantiate set it to false.
    SceneObject* o = owned.get();
    // The index lets destroyObject find the owning slot without a search, and freeGraveyard
    // renumbers it when it closes holes. The sequence stays as given and provides the creation
    // order that componentsOfType sorts by.
    o->m_WorldIndex = m_Objects.size();
    o->m_Sequence = m_NextSequence++;
    m_Objects.push_back(std::move(owned));
    if (parent && (!parent->alive() || parent->m_Dying)) {
        // A child of a dying parent would outlive it with a dangling parent; it becomes a root.
        Log::error("A new object's parent is being destroyed; it is created as a root object", o->name());
        parent = nullptr;
    }
    if (parent) {
        o->m_Parent = parent;
        parent->m_Children.push_back(o);
        parent->m_Transform.gainedChild();
        // A child shares its parent's scene, so an object created under a template belongs to the
        // template scene too.
        o->m_SceneHandle = parent->m_SceneHandle;
    } else {
        o->m_SceneHandle = creationScene();
    }
    return o;
}

SceneObject* World::createObject(std::string name, SceneObject* parent) {
    std::unique_ptr<SceneObject> owned(new SceneObject(std::move(name)));
    SceneObject* o = adopt(std::move(owned), parent);
    // Stored directly instead of through refreshActive, so creating an object calls nothing back.
    o->m_ActiveInHierarchy = parentActive(*o);
    return o;
}

SceneObject* World::createTemplate(std::string name) {
    std::unique_ptr<SceneObject> owned(new SceneObject(std::move(name)));
    SceneObject* o = adopt(std::move(owned), nullptr);
    // Replaces the scene adopt chose. From here parentActive is false for this root, so components
    // attached to it get no onCreate or onEnable; their copies made by instantiate do, once those
    // become active.
    o->m_SceneHandle = kTemplateScene;
    o->m_ActiveInHierarchy = false;
    return o;
}

void World::adoptAsset(std::unique_ptr<Asset> asset) {
    asset->m_StoreIndex = m_Assets.size();
    m_Assets.push_back(std::move(asset));
}

void World::releaseAsset(Asset& asset) {
    // Set before the callback, so a destroyNow on the same asset from inside onRelease returns at
    // once.
    asset.m_Dying = true;
    guarded(asset, "onRelease", [&asset] { asset.onRelease(); });
    asset.markDead();
    // Read after onRelease, because that callback may release other assets and so move this one to
    // a different slot.
    size_t i = asset.m_StoreIndex;
    if (i >= m_Assets.size() || m_Assets[i].get() != &asset) return;
    m_Graveyard.push_back(std::move(m_Assets[i]));
    // The last asset fills the gap and learns its new index. With four assets, releasing slot 1
    // moves the one in slot 3 there; releasing slot 3 itself needs no move.
    if (i + 1 != m_Assets.size()) {
        m_Assets[i] = std::move(m_Assets.back());
        m_Assets[i]->m_StoreIndex = i;
    }
    m_Assets.pop_back();
}

void World::forEachObject(const std::function<void(SceneObject&)>& visit) {
    // Indices, not iterators: a visit may create objects.
    for (size_t i = 0; i < m_Objects.size(); ++i) {
        // A slot is null once destroyObject has moved its owner out, and stays so until
        // freeGraveyard closes the holes. Objects created by a visit are visited as well, since
        // the size is read anew on each turn.
        SceneObject* o = m_Objects[i].get();
        if (o && o->alive() && !o->m_Dying && o->m_SceneHandle != kTemplateScene) visit(*o);
    }
}

SceneObject* World::find(std::string_view path) {
    if (path.empty()) return nullptr;
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& owned : m_Objects) {
        SceneObject* o = owned.get();
        if (!o || !o->alive() || o->m_Dying || !o->m_ActiveInHierarchy) continue;
        // A plain name matches an active object at any depth, while a path must begin at a root:
        // "Door" finds a door anywhere, "House/Door" looks below a root called House. If that
        // child is missing or inactive, the search goes on to the next root of the same name.
        if (slash == std::string_view::npos) {
            if (o->m_Name == first) return o;
        } else if (!o->m_Parent && o->m_Name == first) {
            SceneObject* c = o->findChild(path.substr(slash + 1));
            if (c && c->m_ActiveInHierarchy) return c;
        }
    }
    return nullptr;
}

void World::setScene(SceneObject& object, int sceneHandle) {
    // Each object stores its own handle, so the whole subtree has to be stamped to keep children
    // in their parent's scene.
    object.m_SceneHandle = sceneHandle;
    for (SceneObject* c : object.m_Children) setScene(*c, sceneHandle);
}

void World::makePersistent(SceneObject& object) {
    if (object.m_SceneHandle == kTemplateScene) {
        Log::warning("dontDestroyOnLoad does not apply to templates, which live outside every scene", object.name());
        return;
    }
    // Moving a child alone would break the rule that it shares its parent's scene.
    if (object.m_Parent) {
        Log::warning("dontDestroyOnLoad only works for root objects", object.name());
        return;
    }
    // destroyScene picks roots by their handle, so after this the tree is no longer among those of
    // its former scene.
    setScene(object, kPersistentScene);
}

void World::setParent(SceneObject& object, SceneObject* parent, bool worldPositionStays) {
    if (parent == object.m_Parent) return;
    if (object.m_Dying || !object.alive() || (parent && (parent->m_Dying || !parent->alive()))) {
        Log::error("setParent refused: the object or the new parent is being destroyed", object.name());
        return;
    }
    // Starts at the new parent itself, which also catches an object given as its own parent. A
    // cycle would make the recursive walks, such as setScene and collectTree, run without end.
    for (SceneObject* p = parent; p; p = p->m_Parent)
        if (p == &object) {
            Log::error("setParent refused: the new parent is the object or one of its children", object.name());
            return;
        }
    // The world placement has to be read before the parent changes, since it depends on the chain
    // of parents.
    Vector3 position = object.m_Transform.position();
    Quaternion rotation = object.m_Transform.rotation();
    Vector3 scale = object.m_Transform.lossyScale();
    SceneObject* former = object.m_Parent;
    if (object.m_Parent) {
        auto& siblings = object.m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
    }
    object.m_Parent = parent;
    // m_Parent already names the new parent here, so the former one is passed along.
    object.m_Transform.reparented(former ? &former->m_Transform : nullptr);
    // An object that becomes a root keeps the scene it had under its former parent.
    if (parent) {
        parent->m_Children.push_back(&object);
        setScene(object, parent->m_SceneHandle);
    }
    if (worldPositionStays) {
        object.m_Transform.setPosition(position);
        object.m_Transform.setRotation(rotation);
        Vector3 parentScale = parent ? parent->m_Transform.lossyScale() : Vector3::one();
        // Local scale is world scale divided by the parent's, axis by axis: 6 under a parent of 2
        // becomes 3. A parent axis of 0 has no such quotient, so the world value is kept as it is.
        auto div = [](float a, float b) { return b == 0 ? a : a / b; };
        object.m_Transform.setLocalScale({div(scale.x, parentScale.x), div(scale.y, parentScale.y),
                                          div(scale.z, parentScale.z)});
    }
    // The new parent may be active where the former was not, or the reverse, so onCreate, onEnable
    // or onDisable can run here. Listeners of m_ParentChanged are told afterwards, when the active
    // state has been brought up to date.
    refreshActive(object, parentActive(object));
    m_ParentChanged.emit(object, former);
}

void World::setActive(SceneObject& object, bool active) {
    if (!object.alive() || object.m_ActiveSelf == active) return;
    // Under an inactive parent this stores the wish and no more: refreshActive works out false
    // again and returns. The flag takes effect when the parent becomes active.
    object.m_ActiveSelf = active;
    refreshActive(object, parentActive(object));
}

void World::refreshActive(SceneObject& object, bool parentActive) {
    bool now = parentActive && object.m_ActiveSelf && !object.m_Dying;
    // Nothing below can change either, since children depend on this flag, so an unchanged object
    // ends the walk for its whole subtree.
    if (now == object.m_ActiveInHierarchy) return;
    // Written before the callbacks, so that setActive, setEnabled and attach called from inside
    // them act on the new state.
    object.m_ActiveInHierarchy = now;
    // While this is held, freeGraveyard returns without freeing, so the pointers in the snapshot
    // stay readable even if a callback asks for a flush.
    GraveyardHold hold(*this);
    // Snapshot: callbacks may add or destroy components and children.
    ActivationLease lease;
    std::vector<Component*>& components = lease.snapshot().components;
    for (auto& c : object.m_Components) components.push_back(c.get());
    if (now) {
        for (Component* c : components) {
            // A callback that switched the object back ran a nested refreshActive, which has
            // already dealt with the components; going on here would apply an outdated state.
            if (!object.alive() || object.m_ActiveInHierarchy != now) return;
            if (!c->alive() || c->m_Dying) continue;
            // onCreate runs once, at the first activation, even for a disabled component; onEnable
            // waits until it is enabled.
            if (!c->m_Created) {
                c->m_Created = true;
                guarded(*c, "onCreate", [c] { c->onCreate(); });
            }
            // Everything is checked again because onCreate may have destroyed or disabled the
            // component or deactivated its object. It may also have switched m_Enabled off and on,
            // in which case setEnabled has already called onEnable.
            if (c->alive() && c->m_Enabled && object.m_ActiveInHierarchy && !c->m_EnabledCalled) enableComponent(*c);
        }
    } else {
        for (Component* c : components) {
            if (!c->alive()) continue;
            if (c->m_EnabledCalled) disableComponent(*c);
            // Done for disabled components too, as they may still host routines.
            if (c->alive()) detail::stopHostedRoutines(*c);
        }
    }
    if (!object.alive()) return;
    std::vector<SceneObject*>& children = lease.snapshot().children;
    // Taken after the component callbacks, so children they added or removed are accounted for.
    children.assign(object.m_Children.begin(), object.m_Children.end());
    for (SceneObject* c : children) {
        if (!object.alive() || object.m_ActiveInHierarchy != now) return;
        // A child moved elsewhere by a callback was refreshed by setParent under its new parent
        // and is left alone.
        if (c->alive() && c->m_Parent == &object) refreshActive(*c, now);
    }
}

Component* World::attach(SceneObject& object, std::unique_ptr<Component> owned, const ComponentType& type) {
    if (!owned) return nullptr;
    if (!object.alive() || object.m_Dying) {
        Log::error("addComponent on a destroyed object", object.name());
        return nullptr;
    }
    if (typeid(*owned) != type.info()) {
        // Its record (copy, callbacks, per-type lists) would be another type's.
        Log::error("addComponent refused: a " + componentTypeName(*owned) + " was given as a " + type.name(),
                   object.name());
        return nullptr;
    }
    Component* c = owned.get();
    object.m_Components.push_back(std::move(owned));
    registerComponent(*c, object, type);
    // On an inactive object onCreate is put off until refreshActive first activates it.
    if (!object.m_ActiveInHierarchy) return c;
    // The component may destroy itself in onCreate or onEnable. The handle notices, and the caller
    // gets null instead of a dead pointer.
    Handle<Component> h(c);
    c->m_Created = true;
    guarded(*c, "onCreate", [c] { c->onCreate(); });
    if (!h) return nullptr;
    if (c->m_Enabled && object.m_ActiveInHierarchy && !c->m_EnabledCalled && !c->m_Dying) enableComponent(*c);
    return h ? c : nullptr;
}

void World::registerComponent(Component& c, SceneObject& owner, const ComponentType& type) {
    c.m_Owner = &owner;
    c.m_Type = &type;
    // Asked once and kept; the lists and the start queue sort by this stored value, so a later
    // change in what executionOrder returns has no effect on them.
    c.m_Order = c.executionOrder();
    c.m_Sequence = m_NextComponentSequence++;
    // Grown before the reference below is taken, since growing may move the records.
    if (m_Types.size() <= type.id()) m_Types.resize(type.id() + 1);
    TypeLists& lists = m_Types[type.id()];
    if (!lists.met) {
        lists.met = true;
        m_MetTypes.push_back(type.id());
    }
    // Counts the times a type goes from no live component to one. typesMatching compares this
    // number to learn that a type it could not test may now be testable.
    if (lists.live.empty()) ++m_Revivals;
    addTo(lists.live, c, &Component::m_TypeSlot);
}

const std::vector<uint32_t>& World::typesMatching(const ComponentType& want) {
    if (m_Queries.size() <= want.id()) m_Queries.resize(want.id() + 1);
    // Later calls may grow m_Queries or extend the list, so the reference returned from here is to
    // be used before the next call.
    TypeQuery& q = m_Queries[want.id()];
    // Walks ask every frame; the types left untested have no component to test until one revives.
    if (q.folded == m_MetTypes.size() && (q.untested.empty() || q.revivals == m_Revivals)) return q.matching;
    q.revivals = m_Revivals;
    for (; q.folded < m_MetTypes.size(); ++q.folded) q.untested.push_back(m_MetTypes[q.folded]);
    // matches() needs an instance, so a type without live components stays untested. A tested type
    // leaves the list whatever the answer, which holds for good because attach lets one exact type
    // in per id. With types 4 and 7 met and 7 empty, 4 is settled now and 7 once a component of it
    // registers.
    std::erase_if(q.untested, [&](uint32_t t) {
        const std::vector<Component*>& live = m_Types[t].live;
        if (live.empty()) return false;
        // Inserted in id order, so the list stays sorted however late a type gets tested.
        if (want.matches(*live.front())) q.matching.insert(std::upper_bound(q.matching.begin(), q.matching.end(), t), t);
        return true;
    });
    return q.matching;
}

void World::unregisterComponent(Component& c) {
    // Also covers a component whose type list is gone, as after clear().
    if (!c.m_Type || c.m_Type->id() >= m_Types.size()) return;
    TypeLists& lists = m_Types[c.m_Type->id()];
    removeFrom(lists.live, c, &Component::m_TypeSlot);
}

void World::addTo(std::vector<Component*>& list, Component& c, uint32_t Component::*slot) {
    // The slot member is passed in so that one pair of helpers serves both the live list and the
    // enabled list, each with its own index in the component.
    c.*slot = static_cast<uint32_t>(list.size());
    list.push_back(&c);
}

// Swaps the last one into the gap: no order to keep, and no walk to find it.
void World::removeFrom(std::vector<Component*>& list, Component& c, uint32_t Component::*slot) {
    uint32_t i = c.*slot;
    // An outdated slot fails this test, so removing a component that is not in the list does
    // nothing.
    if (i >= list.size() || list[i] != &c) return;
    // In [A, B, C, D], removing B puts D in slot 1 and shortens the list by one. When c is the
    // last, it is written over itself and then popped.
    list[i] = list.back();
    list[i]->*slot = i;
    list.pop_back();
}

std::vector<Component*> World::componentsOfType(const ComponentType& type, bool includeInactive) {
    std::vector<Component*> out;
    for (uint32_t t : typesMatching(type)) {
        for (Component* c : m_Types[t].live) {
            SceneObject* o = c->m_Owner;
            // A dying component stays in the live list while its onDestroy runs, so it has to be
            // filtered out here.
            if (c->m_Dying || !o->alive() || o->m_Dying || o->m_SceneHandle == kTemplateScene) continue;
            if (!includeInactive && !o->m_ActiveInHierarchy) continue;
            out.push_back(c);
        }
    }
    // The live lists lose their order when removeFrom swaps, so it is restored: by creation of the
    // owner, then by creation of the component.
    std::sort(out.begin(), out.end(), [](const Component* a, const Component* b) {
        if (a->m_Owner != b->m_Owner) return a->m_Owner->m_Sequence < b->m_Owner->m_Sequence;
        return a->m_Sequence < b->m_Sequence;
    });
    return out;
}

namespace detail {
std::vector<Component*> componentsOfType(const ComponentType& type, bool includeInactive) {
    return World::get().componentsOfType(type, includeInactive);
}
}  // namespace detail

int World::sendMessage(SceneObject& object, std::string_view method, std::string_view argument) {
    if (!object.alive() || object.m_Dying || !object.m_ActiveInHierarchy) return 0;
    // Snapshot of the components that answer (a method may add or destroy components). Most
    // objects have few, so the snapshot lives on the stack: animation events send messages every
    // few frames and must not allocate.
    struct Target {
        Handle<Component> component;
        const ComponentType::Method* call = nullptr;
    };
    // The first eight targets sit in the array and the rest in the vector: with ten, index 8 reads
    // more[0] and index 9 more[1].
    constexpr size_t kLocal = 8;
    std::array<Target, kLocal> local;
    std::vector<Target> more;
    size_t count = 0;
    for (auto& c : object.m_Components) {
        if (!c->alive() || c->m_Dying) continue;
        const ComponentType::Method* call = ComponentTypes::methodFor(*c, method);
        if (!call) continue;
        if (count < kLocal)
            local[count] = Target{Handle<Component>(c.get()), call};
        else
            more.push_back(Target{Handle<Component>(c.get()), call});
        ++count;
    }
    int called = 0;
    for (size_t i = 0; i < count; ++i) {
        const Target& t = i < kLocal ? local[i] : more[i - kLocal];
        Component* c = t.component.get();
        // An earlier method in this loop may have destroyed this target.
        if (!c || c->m_Dying) continue;
        // Counted before the call, so a method that throws still counts as called.
        ++called;
        try {
            (*t.call)(*c, argument);
        } catch (...) {
            Log::exception(std::string(method) + " of " + componentTypeName(*c) +
                               " failed: " + exceptionMessage(std::current_exception()),
                           c);
        }
    }
    return called;
}

void World::setEnabled(Component& c, bool enabled) {
    if (c.m_Enabled == enabled || !c.alive()) return;
    // Kept even when nothing can be called yet. refreshActive and attach read it after onCreate,
    // so a component disabled beforehand gets no onEnable when its object wakes.
    c.m_Enabled = enabled;
    SceneObject& o = *c.m_Owner;
    if (!o.m_ActiveInHierarchy || !c.m_Created || c.m_Dying) return;
    if (enabled && !c.m_EnabledCalled)
        enableComponent(c);
    else if (!enabled && c.m_EnabledCalled) {
        disableComponent(c);
        detail::stopHostedRoutines(c);
    }
}

void World::enableComponent(Component& c) {
    // The flag and the lists are set before onEnable, so a component that disables itself in there
    // is taken off them again and gets its onDisable.
    c.m_EnabledCalled = true;
    listComponent(c);
    addTo(m_Types[c.m_Type->id()].enabled, c, &Component::m_EnabledSlot);
    // Disabling leaves a queued component in the queue, so enabling it again must not add it
    // twice; one that has started is not queued again.
    if (!c.m_Started && !c.m_StartQueued) {
        c.m_StartQueued = true;
        m_StartQueue.push_back(&c);
    }
    guarded(c, "onEnable", [&c] { c.onEnable(); });
}

void World::disableComponent(Component& c) {
    c.m_EnabledCalled = false;
    c.m_Listed = false;
    removeFrom(m_Types[c.m_Type->id()].enabled, c, &Component::m_EnabledSlot);
    // The phase lists are only marked here, and compact drops the entry later. Erasing it now
    // would shift entries under a dispatch that may be running.
    m_Fixed.dirty = m_Update.dirty = m_Late.dirty = true;
    guarded(c, "onDisable", [&c] { c.onDisable(); });
}

// Listed only for the per-frame callbacks its type overrides.
void World::listComponent(Component& c) {
    c.m_Listed = true;
    // Tells this listing from earlier ones. A component disabled and enabled again before a
    // compact has two entries, say with stamps 3 and 4; only the one with stamp 4 counts, so it is
    // called once per phase.
    ++c.m_ListStamp;
    const Entry e{&c, c.m_ListStamp, c.m_Order};
    for (auto [list, callback] : {std::pair{&m_Fixed, kCallsFixedUpdate}, std::pair{&m_Update, kCallsUpdate},
                                  std::pair{&m_Late, kCallsLateUpdate}})
        if (c.m_Type->calls(callback)) {
            list->pending.push_back(e);
            list->dirty = true;
        }
}

void World::compact(PhaseList& list) {
    if (!list.dirty) return;
    list.dirty = false;
    auto stale = [](const Entry& e) { return !e.component->m_Listed || e.component->m_ListStamp != e.stamp; };
    std::erase_if(list.live, stale);
    std::erase_if(list.pending, stale);
    if (list.pending.empty()) return;
    auto byOrder = [](const Entry& a, const Entry& b) { return a.order < b.order; };
    // Most components keep the default order, so the lists mostly come in order and the stable
    // sort and merge (which take buffers from the heap) are skipped.
    if (!std::is_sorted(list.pending.begin(), list.pending.end(), byOrder))
        std::stable_sort(list.pending.begin(), list.pending.end(), byOrder);
    const size_t middle = list.live.size();
    // If the first new entry does not order before the last live one, appending is enough: orders
    // 0, 0, 5 followed by 5, 10. With 0, 10 added instead, a merge is needed and gives 0, 0, 0, 5,
    // 10, with older entries ahead of newer ones of equal order.
    const bool inOrder = list.live.empty() || !byOrder(list.pending.front(), list.live.back());
    list.live.insert(list.live.end(), list.pending.begin(), list.pending.end());
    list.pending.clear();
    if (!inOrder)
        std::inplace_merge(list.live.begin(), list.live.begin() + static_cast<std::ptrdiff_t>(middle), list.live.end(),
                           byOrder);
}

void World::compactAll() {
    compact(m_Fixed);
    compact(m_Update);
    compact(m_Late);
}

int World::updateListSize() const {
    size_t n = 0;
    // Outdated entries count as well until a compact removes them.
    for (const PhaseList* l : {&m_Fixed, &m_Update, &m_Late}) n += l->live.size() + l->pending.size();
    return static_cast<int>(n);
}

template <class F>
void World::dispatch(PhaseList& list, const char* name, F call) {
    // Brings in what was listed since the last compact. A component enabled during the loop waits
    // for a later one.
    compact(list);
    // Components listed during the loop wait in the pending list, so the vector is stable here;
    // one that has not had its first-frame callback yet is skipped, as are stale entries.
    const size_t n = list.live.size();
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = list.live[i];
        Component* c = e.component;
        if (c->m_Listed && c->m_ListStamp == e.stamp && c->m_Started) guarded(*c, name, [&] { call(*c); });
    }
}

// Each pass takes the whole queue, and what its onStart calls enable forms the next pass. After
// 1000 passes the rest stays queued for the next call, so components that keep enabling others
// cannot hold up the frame forever.
void World::runStarts() {
    // Starts may enable more components; their starts run in the same pass.
    for (int guard = 0; !m_StartQueue.empty() && guard < 1000; ++guard) {
        // The batch's buffer goes back to the queue afterwards (nested passes take their own), so
        // steady enabling allocates nothing.
        std::vector<Component*> batch;
        if (!m_StartingNow) batch.swap(m_StartSpare);
        batch.swap(m_StartQueue);
        // Execution order holds here as in every other phase; equal orders keep enable order.
        auto byOrder = [](const Component* a, const Component* b) { return a->m_Order < b->m_Order; };
        if (!std::is_sorted(batch.begin(), batch.end(), byOrder)) std::stable_sort(batch.begin(), batch.end(), byOrder);
        // An onStart may call runStarts itself. The outermost call alone borrows the spare buffer
        // and returns it.
        const bool outer = !m_StartingNow;
        m_StartingNow = true;
        for (size_t i = 0; i < batch.size(); ++i) {
            Component* c = batch[i];
            if (!c->alive() || !c->m_StartQueued) continue;
            // Cleared before the checks below: a component disabled while it waited is dropped
            // here, and its next enableComponent can queue it again.
            c->m_StartQueued = false;
            if (c->m_Started) continue;
            if (!c->m_EnabledCalled || c->m_Dying) continue;
            // Set before the call, so an onStart that throws is not tried again and the component
            // goes on to its per-frame callbacks.
            c->m_Started = true;
            guarded(*c, "onStart", [c] { c->onStart(); });
        }
        if (outer) {
            m_StartingNow = false;
            batch.clear();
            m_StartSpare.swap(batch);
        }
    }
}

void World::runFixedUpdate() {
    dispatch(m_Fixed, "onFixedUpdate", [](Component& c) { c.onFixedUpdate(); });
}
void World::runUpdate() {
    dispatch(m_Update, "onUpdate", [](Component& c) { c.onUpdate(); });
}
void World::runLateUpdate() {
    dispatch(m_Late, "onLateUpdate", [](Component& c) { c.onLateUpdate(); });
}

void World::broadcast(const char* name, uint16_t callback, const std::function<void(Component&)>& call) {
    // Handles, because one callback may destroy a later target; each is checked again before its
    // call. Targets come in the order of their objects and ignore execution order.
    std::vector<Handle<Component>> targets;
    for (auto& owned : m_Objects) {
        SceneObject* o = owned.get();
        if (!o || !o->alive() || !o->m_ActiveInHierarchy) continue;
        for (auto& c : o->m_Components)
            if (c->m_EnabledCalled && !c->m_Dying && c->m_Type->calls(static_cast<ComponentCallback>(callback)))
                targets.emplace_back(c.get());
    }
    for (auto& h : targets)
        if (Component* c = h.get(); c && c->m_EnabledCalled) guarded(*c, name, [&] { call(*c); });
}

void World::broadcastPause(bool paused) {
    broadcast("onPause", kCallsPause, [paused](Component& c) { c.onPause(paused); });
}
void World::broadcastFocus(bool focused) {
    broadcast("onFocus", kCallsFocus, [focused](Component& c) { c.onFocus(focused); });
}
void World::broadcastLowMemory() {
    broadcast("onLowMemory", kCallsLowMemory, [](Component& c) { c.onLowMemory(); });
}
void World::broadcastQuit() {
    broadcast("onQuit", kCallsQuit, [](Component& c) { c.onQuit(); });
}

// ---------------------------------------------------------------------------------------------
// Copies of templates

namespace {

struct CopyJob {
    const SceneObject* original;
    // Null until instantiate's object pass fills it in.
    SceneObject* copy;
    uint32_t children;    // live children of the original, which the copy gets
    uint32_t components;  // live components of the original
};

// What a copy works in until its objects are activated. Pools copy the same template many times
// in a row, so the buffers and the table keep their room between copies; a copy made by a
// callback while one is under way (remapReferences) takes buffers of its own.
struct CopyScratch {
    std::vector<const SceneObject*> originals;
    std::vector<CopyJob> jobs;
    std::vector<Component*> copied;
    ObjectRemap remap;
    bool busy = false;
};
CopyScratch s_CopyScratch;
constexpr size_t kKeptRemapSlots = 1024;

class CopyLease {
public:
    CopyLease() {
        if (s_CopyScratch.busy) {
            // Freed with the lease, while the shared scratch keeps its room.
            m_Own = std::make_unique<CopyScratch>();
            m_Scratch = m_Own.get();
        } else {
            m_Scratch = &s_CopyScratch;
        }
        m_Scratch->busy = true;
    }
    ~CopyLease() { release(); }
    CopyLease(const CopyLease&) = delete;
    CopyLease& operator=(const CopyLease&) = delete;
    CopyScratch& scratch() { return *m_Scratch; }
    // Before the copy wakes: callbacks from then on may copy again with these buffers.
    void release() {
        // instantiate releases early on success, so the destructor finds null here and does
        // nothing. When a copy is refused, the destructor does the work.
        if (!m_Scratch) return;
        m_Scratch->originals.clear();
        m_Scratch->jobs.clear();
        m_Scratch->copied.clear();
        // A table grown by one big copy would make every small one after it clear it all.
        if (m_Scratch->remap.capacity() > kKeptRemapSlots)
            m_Scratch->remap = ObjectRemap{};
        else
            m_Scratch->remap.clear();
        m_Scratch->busy = false;
        m_Scratch = nullptr;
    }

private:
    std::unique_ptr<CopyScratch> m_Own;
    CopyScratch* m_Scratch = nullptr;
};

void collectOriginals(const SceneObject& from, std::vector<const SceneObject*>& objects) {
    // Parents come before their children. instantiate needs that order to find the copy of a
    // parent when it makes the child, and to have the root as its first job.
    objects.push_back(&from);
    for (SceneObject* ch : from.children())
        if (ch->alive()) collectOriginals(*ch, objects);
}

}  // namespace

SceneObject* World::instantiate(const SceneObject& original, SceneObject* parent) {
    if (!original.alive()) {
        Log::error("instantiate of a destroyed object");
        return nullptr;
    }
    CopyLease lease;
    CopyScratch& scratch = lease.scratch();
    // The whole tree is known before any component is copied, so a handle to any part of it can
    // be recognised while copying; copies are filled in as they are made.
    std::vector<const SceneObject*>& originals = scratch.originals;
    collectOriginals(original, originals);
    std::vector<CopyJob>& jobs = scratch.jobs;
    jobs.reserve(originals.size());
    size_t componentCount = 0;
    for (const SceneObject* o : originals) {
        uint32_t components = 0;
        for (auto& c : o->m_Components) {
            if (!c->alive()) continue;
            // Tested for the whole tree before an object is made, so a refusal leaves nothing to
            // undo.
            if (!c->m_Type->clone()) {
                Log::error("instantiate refused: " + componentTypeName(*c) + " on '" + o->name() +
                               "' cannot be copied, so no copy would be whole",
                           &original);
                return nullptr;
            }
            ++components;
        }
        uint32_t children = 0;
        for (SceneObject* ch : o->m_Children) children += ch->alive() ? 1 : 0;
        jobs.push_back({o, nullptr, children, components});
        componentCount += components;
    }
    ObjectRemap& remap = scratch.remap;
    // Keyed by the originals: the table is made once at its full size.
    remap.reserve(originals.size() + componentCount);
    for (const CopyJob& job : jobs) {
        remap.add(job.original, nullptr);
        for (auto& c : job.original->m_Components)
            if (c->alive()) remap.add(c.get(), nullptr);
    }
    // Objects first, inactive, so no callback sees a half-made copy. Each one's lists are made
    // at their full size, and its placement is stamped once.
    for (CopyJob& job : jobs) {
        const SceneObject* from = job.original;
        // The root goes under the given parent, or becomes a root object if that is null or dead.
        // The others look up their parent's copy, which exists because parents come first in jobs.
        SceneObject* under = from == &original ? (parent && parent->alive() ? parent : nullptr)
                                               : static_cast<SceneObject*>(remap.map(from->m_Parent));
        std::unique_ptr<SceneObject> owned(new SceneObject(from->m_Name));
        owned->m_Children.reserve(job.children);
        owned->m_Components.reserve(job.components);
        SceneObject* to = adopt(std::move(owned), under);
        to->m_Tag = from->m_Tag;
        to->m_Layer = from->m_Layer;
        to->m_ActiveSelf = from->m_ActiveSelf;
        // refreshActive acts on a change, so the copy has to start as inactive for its components
        // to be woken at the end.
        to->m_ActiveInHierarchy = false;
        Transform& t = to->m_Transform;
        t.m_LocalPosition = from->m_Transform.m_LocalPosition;
        t.copyRotation(from->m_Transform);
        t.m_LocalScale = from->m_Transform.m_LocalScale;
        t.touch();
        remap.add(from, to);
        job.copy = to;
    }
    std::vector<Component*>& copied = scratch.copied;
    copied.reserve(componentCount);
    {
        detail::CopySession session(remap);
        for (const CopyJob& job : jobs)
            for (auto& c : job.original->m_Components) {
                if (!c->alive()) continue;
                std::unique_ptr<Component> copy = c->m_Type->clone()(*c);
                Component* raw = copy.get();
                job.copy->m_Components.push_back(std::move(copy));
                registerComponent(*raw, *job.copy, *c->m_Type);
                remap.add(c.get(), raw);
                copied.push_back(raw);
            }
        // Runs once the table holds the copy of each object and component, since one copied early
        // may refer to one copied late.
        session.finish();
    }
    for (Component* c : copied) guarded(*c, "remapReferences", [&] { c->remapReferences(remap); });
    SceneObject* root = jobs.front().copy;
    lease.release();
    // Waking the copy runs callbacks, and one of them may destroy it; the caller then gets null.
    Handle<SceneObject> h(root);
    // Under an inactive parent or a template, or with its own flag off, the copy stays asleep and
    // its onCreate waits.
    refreshActive(*root, parentActive(*root));
    return h.get();
}

// ---------------------------------------------------------------------------------------------
// Destruction

void World::destroyLater(Object* object) {
    if (!object || !object->alive() || object->m_DestroyPending || object->m_Dying) return;
    // Keeps a second request from queuing the object twice. It stays alive and active until the
    // flush.
    object->m_DestroyPending = true;
    m_DestroyQueue.emplace_back(object);
}

void World::destroyNow(Object* object) {
    // A pending destroyLater does not stop this; the flush later finds that handle empty and skips
    // it.
    if (!object || !object->alive() || object->m_Dying) return;
    if (auto* o = dynamic_cast<SceneObject*>(object))
        destroyObject(*o);
    else if (auto* c = dynamic_cast<Component*>(object))
        destroyComponent(*c);
    else if (auto* a = dynamic_cast<Asset*>(object))
        releaseAsset(*a);
}

void World::collectTree(SceneObject& object, std::vector<SceneObject*>& out) {
    // Parents are listed before their children, which gives destroyObject its order for onDisable
    // and onDestroy.
    out.push_back(&object);
    for (SceneObject* c : object.m_Children) collectTree(*c, out);
}

void World::destroyComponent(Component& c) {
    // Set first, so a destroyNow on this component from its own onDisable or onDestroy returns at
    // once.
    c.m_Dying = true;
    Handle<Component> h(&c);
    if (c.m_EnabledCalled) disableComponent(c);
    detail::stopHostedRoutines(c);
    // Balances onCreate: a component that was never woken gets no onDestroy.
    if (c.m_Created) guarded(c, "onDestroy", [&c] { c.onDestroy(); });
    detail::stopHostedRoutines(c);  // routines started from onDisable or onDestroy
    c.m_Listed = false;
    m_Fixed.dirty = m_Update.dirty = m_Late.dirty = true;
    unregisterComponent(c);
    c.markDead();
    SceneObject* owner = c.m_Owner;
    auto& list = owner->m_Components;
    // Finds nothing if a callback above destroyed the owner, since destroyObject has then moved
    // the component to the graveyard already.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            // Kept instead of freed, because the component may be the one whose method is running
            // further up the stack.
            m_Graveyard.push_back(std::move(*it));
            list.erase(it);
            break;
        }
}

void World::destroyObject(SceneObject& object) {
    GraveyardHold hold(*this);
    // Plain pointers (the hold keeps what a callback destroys readable), in buffers kept per
    // nesting depth: an onDestroy may destroy other trees at once.
    ActivationLease lease;
    std::vector<SceneObject*>& tree = lease.snapshot().children;
    collectTree(object, tree);
    // The whole tree is marked before a callback runs. From then on adopt, attach and setParent
    // refuse it, so nothing new joins what was collected.
    for (SceneObject* o : tree) o->m_Dying = true;
    // One snapshot buffer for every object's components, not one per object and pass.
    std::vector<Component*>& comps = lease.snapshot().components;
    // Disable the whole tree first (onDisable, routines stopped), then onDestroy, parents first.
    for (SceneObject* o : tree)
        if (o->alive()) {
            bool wasActive = o->m_ActiveInHierarchy;
            o->m_ActiveInHierarchy = false;
            comps.clear();
            for (auto& c : o->m_Components) comps.push_back(c.get());
            for (Component* c : comps) {
                if (!c->alive()) continue;
                if (wasActive && c->m_EnabledCalled) disableComponent(*c);
                if (c->alive()) detail::stopHostedRoutines(*c);
            }
        }
    for (SceneObject* o : tree)
        if (o->alive()) {
            comps.clear();
            for (auto& c : o->m_Components) comps.push_back(c.get());
            for (Component* c : comps)
                if (c->alive() && !c->m_Dying) {
                    // Keeps a destroyNow from inside a callback from running this onDestroy a
                    // second time.
                    c->m_Dying = true;
                    if (c->m_Created) guarded(*c, "onDestroy", [c] { c->onDestroy(); });
                }
        }
    // Marking dead waits until the onDestroy calls above are done, so during them a component can
    // still reach the other parts of the tree.
    for (SceneObject* o : tree) {
        if (!o->alive()) continue;
        for (auto& c : o->m_Components) {
            detail::stopHostedRoutines(*c);
            c->m_Listed = false;
            unregisterComponent(*c);
            c->markDead();
            m_Graveyard.push_back(std::move(c));
        }
        // The owners were moved out one by one, which left null pointers behind.
        o->m_Components.clear();
        o->markDead();
    }
    m_Fixed.dirty = m_Update.dirty = m_Late.dirty = true;
    // The root alone is unlinked. Links inside the tree may stay, as it goes to the graveyard
    // together.
    if (object.m_Parent) {
        auto& siblings = object.m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
        object.m_Parent->m_Transform.lostChild();
        object.m_Parent = nullptr;
    }
    for (SceneObject* o : tree) {
        size_t i = o->m_WorldIndex;
        if (i < m_Objects.size() && m_Objects[i].get() == o) {
            // Leaves a hole instead of closing the gap, so the indices of other objects and of a
            // walk under way stay right.
            m_Graveyard.push_back(std::move(m_Objects[i]));
            m_ObjectsHoles = true;
        }
    }
}

void World::flushDestroys() {
    // Callbacks may ask for more destruction, which forms the next batch of the same flush. After
    // 100 batches the rest waits for the next one.
    for (int guard = 0; !m_DestroyQueue.empty() && guard < 100; ++guard) {
        std::vector<Handle<Object>> batch;
        batch.swap(m_DestroyQueue);
        // An object that went with an earlier tree in the batch has an empty handle by now.
        for (auto& h : batch)
            if (Object* o = h.get()) destroyNow(o);
    }
    freeGraveyard();
}

void World::freeGraveyard() {
    if (m_GraveyardHolds > 0) return;  // the next flush frees them
    if (m_Graveyard.empty() && !m_ObjectsHoles) return;
    // Lists first: they must not keep pointers into what is freed below.
    compactAll();
    // The queue holds plain pointers, so dead components have to leave it before they are freed.
    m_StartQueue.erase(std::remove_if(m_StartQueue.begin(), m_StartQueue.end(),
                                      [](Component* c) { return !c->alive(); }),
                       m_StartQueue.end());
    if (m_ObjectsHoles) {
        // Closing the holes keeps the creation order but moves objects to lower slots, so each
        // gets its index anew.
        m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), nullptr), m_Objects.end());
        for (size_t i = 0; i < m_Objects.size(); ++i) m_Objects[i]->m_WorldIndex = i;
        m_ObjectsHoles = false;
    }
    std::vector<std::unique_ptr<Object>> dead;
    // The graveyard is empty before the first destructor runs, so something added to it by one
    // does not disturb the vector being cleared.
    dead.swap(m_Graveyard);
    dead.clear();
}

std::vector<SceneObject*> World::rootObjects(int sceneHandle) {
    std::vector<SceneObject*> out;
    for (auto& owned : m_Objects) {
        SceneObject* o = owned.get();
        if (o && o->alive() && !o->m_Dying && !o->m_Parent && o->m_SceneHandle == sceneHandle) out.push_back(o);
    }
    return out;
}

void World::retireScene(int sceneHandle) {
    if (sceneHandle == kPersistentScene) return;
    if (SceneRecord* r = sceneRecord(sceneHandle)) {
        // The record stays until eraseRetiredScenes, so sceneRecord still finds the handle while
        // sceneByName passes it over.
        r->loaded = false;
        m_Retired.push_back(sceneHandle);
    }
}

void World::eraseRetiredScenes() {
    for (int handle : m_Retired)
        if (auto it = m_Scenes.find(handle); it != m_Scenes.end() && !it->second.loaded) m_Scenes.erase(it);
    m_Retired.clear();
}

void World::destroyScene(int sceneHandle) {
    // The list is a snapshot, and destroying one root may destroy another through its callbacks,
    // hence the second check.
    for (SceneObject* o : rootObjects(sceneHandle))
        if (o->alive() && !o->m_Dying) destroyObject(*o);
}

void World::clear() {
    // No callbacks: the process (or test) is ending. Routines go first, objects after.
    for (auto& owned : m_Objects)
        if (owned)
            for (auto& c : owned->m_Components) c->m_Routines.clear();
    // Dead components waiting to be freed may still hold routines.
    for (auto& dead : m_Graveyard)
        if (auto* c = dynamic_cast<Component*>(dead.get())) c->m_Routines.clear();
    detail::resetRoutines();
    m_Fixed = PhaseList{};
    m_Update = PhaseList{};
    m_Late = PhaseList{};
    // These lists and queues hold plain pointers or handles to components, so they go before the
    // objects do.
    m_Types.clear();
    m_MetTypes.clear();
    m_Queries.clear();
    m_StartQueue.clear();
    m_DestroyQueue.clear();
    // Everything is marked dead before the first object is freed, so destructors that look at one
    // another through alive() find them dead.
    for (auto& owned : m_Objects)
        if (owned) {
            for (auto& c : owned->m_Components) c->markDead();
            owned->markDead();
        }
    std::vector<std::unique_ptr<SceneObject>> objects;
    // m_Objects is already empty while the destructors run.
    objects.swap(m_Objects);
    if (m_GraveyardHolds > 0) {
        // Cleared from inside a walk: freed by the next flush, after the walk has returned.
        for (auto& owned : objects)
            if (owned) m_Graveyard.push_back(std::move(owned));
    } else {
        m_Graveyard.clear();
    }
    objects.clear();
    for (auto& a : m_Assets) a->markDead();
    m_Assets.clear();
    m_ObjectsHoles = false;
    m_Scenes.clear();
    m_Retired.clear();
    m_Scenes[kPersistentScene] = SceneRecord{"DontDestroyOnLoad", -1, true};
    m_InitialScene = createScene("Untitled", -1);
    m_ActiveScene = m_InitialScene;
    m_BuildingScene = 0;
}

int World::objectCount() const {
    int n = 0;
    // Inactive objects and templates count too.
    for (auto& o : m_Objects)
        if (o && o->alive() && !o->m_Dying) ++n;
    return n;
}

}  // namespace engine
