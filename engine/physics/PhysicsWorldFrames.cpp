#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/physics/PhysicsWorldConversions.h"

// How the world keeps its frames and groups in step with the transforms: bodies join and leave
// the frames of their parents, frames the groups of their parents' parents, and each pass takes
// what changed and redraws the boxes that moved.
namespace engine::detail {

using namespace physics;

void PhysicsWorld::Impl::joinGroup(Frame& f) {
    const Transform* above = f.parent ? f.parent->parent() : nullptr;
    Group& g = groups.find(above);
    if (g.frames.empty()) {
        g.epoch = 0;
        adopt(g, parentPose(above), nextEpoch++);
        g.busyAt = busyGroups.size();
        busyGroups.push_back(&g);
    }
    f.group = &g;
    f.groupAt = g.frames.size();
    g.frames.push_back(&f);
    f.poseAt = 0;
}

void PhysicsWorld::Impl::leaveGroup(Frame& f) {
    Group& g = *f.group;
    if (f.groupLeaf) g.tree.remove(f.groupLeaf);
    f.groupLeaf = nullptr;
    g.frames.back()->groupAt = f.groupAt;
    g.frames[f.groupAt] = g.frames.back();
    g.frames.pop_back();
    f.group = nullptr;
    if (!g.frames.empty()) return;
    busyGroups.back()->busyAt = g.busyAt;
    busyGroups[g.busyAt] = busyGroups.back();
    busyGroups.pop_back();
    if (g.leaf) {
        tree.remove(g.leaf);
        g.leaf = nullptr;
        treeChanged = true;
    }
}

void PhysicsWorld::Impl::drawLeaf(Frame& f, ColliderBody& body) {
    btDbvtVolume v;
    if (f.flat) {
        v = btDbvtVolume::FromCR(bt(body.inParent), 0);
    } else if (body.loose) {
        const Matrix4x4& inverse = inverseOf(f);
        const Matrix3 m = product(linearPart(inverse).data(), linearPart(Matrix4x4::rotate(body.looseRotation)).data());
        v = shapeBox(inverse.multiplyPoint3x4(body.loosePosition), m, body.shape->centre, body.shape->extents, 0);
    } else {
        const Matrix3 m = product(f.unturn, linearPart(Matrix4x4::rotate(body.localRotation)).data());
        v = shapeBox(body.inParent, m, body.shape->centre, body.shape->extents, f.spread);
    }
    f.boxes[body.slot] = v;
    if (!f.treed && f.members.size() > kListedMost) {
        f.treed = true;
        for (ColliderBody* member : f.members) {
            btDbvtVolume grown = f.boxes[member->slot];
            grown.Expand(btVector3(kLeafSlack, kLeafSlack, kLeafSlack));
            member->leaf = f.tree.insert(grown, member);
        }
    } else if (body.leaf) {
        f.tree.update(body.leaf, v, kLeafSlack);
    } else if (f.treed) {
        v.Expand(btVector3(kLeafSlack, kLeafSlack, kLeafSlack));
        body.leaf = f.tree.insert(v, &body);
    }
}

void PhysicsWorld::Impl::redraw(Frame& f) {
    if (!f.redraw) return;
    f.redraw = false;
    for (ColliderBody* body : f.members) drawLeaf(f, *body);
}

void PhysicsWorld::Impl::drawFrame(Frame& f) {
    if (f.members.empty()) return;
    Group& g = *f.group;
    btDbvtVolume v;
    if (g.flat) {
        v = worldBox(f);
    } else if (current(f).flat) {
        const btDbvtVolume inWorld = worldBox(f);
        v = mapBox(inverseOf(g), inWorld.Mins(), inWorld.Maxs());
    } else {
        const btDbvtVolume members = membersBox(f);
        v = mapBox(f.local, members.Mins(), members.Maxs());
    }
    if (f.groupLeaf) {
        g.tree.update(f.groupLeaf, v, kLeafSlack);
    } else {
        v.Expand(btVector3(kLeafSlack, kLeafSlack, kLeafSlack));
        f.groupLeaf = g.tree.insert(v, &f);
    }
    staleGroup(g);
}

void PhysicsWorld::Impl::drawGroup(Group& g) {
    if (g.frames.empty()) return;
    btDbvtVolume v;
    if (g.flat) {
        v = worldBox(*g.frames[0]);
        for (Frame* f : g.frames) Merge(v, worldBox(*f), v);
    } else {
        v = mapBox(g.world, g.tree.m_root->volume.Mins(), g.tree.m_root->volume.Maxs());
    }
    if (g.leaf) {
        if (tree.update(g.leaf, v, kSlack)) treeChanged = true;
    } else {
        v.Expand(btVector3(kSlack, kSlack, kSlack));
        g.leaf = tree.insert(v, &g);
        treeChanged = true;
    }
}

void PhysicsWorld::Impl::drawStale() {
    for (Frame* f : staleFrames) {
        f->stale = false;
        drawFrame(*f);
    }
    staleFrames.clear();
    for (Group* g : staleGroups) {
        g->stale = false;
        drawGroup(*g);
    }
    staleGroups.clear();
}

void PhysicsWorld::Impl::join(ColliderBody& body, const ParentPose& p) {
    Transform& t = *body.transform;
    Frame& f = frames.find(t.parent());
    if (f.members.empty()) {
        takeLocal(f, true);
        joinGroup(f);
        adopt(f, derivedPose(f));
        f.poseAt = f.group->epoch;
        f.busyAt = busy.size();
        busy.push_back(&f);
    }
    body.frame = &f;
    settle(body, p);
    body.slot = f.members.size();
    f.members.push_back(&body);
    f.boxes.push_back(btDbvtVolume::FromCR(bt(body.inParent), 0));
    redraw(f);
    drawLeaf(f, body);
    staleFrame(f);
    if (t.changeListener() == &changed) {
        auto* first = static_cast<ColliderBody*>(t.changeListenerCookie());
        body.nextOnTransform = first->nextOnTransform;
        first->nextOnTransform = &body;
    } else {
        body.nextOnTransform = nullptr;
        t.setChangeListener(&changed, &body);
    }
    // Loose until the next pass places it with its frame. Only the first body on a
    // transform is ever queued: it stands for all of them.
    if (body.loose) enqueue(*static_cast<ColliderBody*>(t.changeListenerCookie()));
}

void PhysicsWorld::Impl::leave(ColliderBody& body) {
    Frame& f = *body.frame;
    if (body.leaf) f.tree.remove(body.leaf);
    body.leaf = nullptr;
    body.frame = nullptr;
    ColliderBody* last = f.members.back();
    f.members[body.slot] = last;
    f.boxes[body.slot] = f.boxes.back();
    last->slot = body.slot;
    f.members.pop_back();
    f.boxes.pop_back();
    if (f.members.empty()) {
        f.treed = false;
        busy.back()->busyAt = f.busyAt;
        busy[f.busyAt] = busy.back();
        busy.pop_back();
        leaveGroup(f);
    }
    // Off its transform's list; the next one on it takes the listener, and the queue place.
    Transform& t = *body.transform;
    auto* first = static_cast<ColliderBody*>(t.changeListenerCookie());
    if (first == &body) {
        t.setChangeListener(body.nextOnTransform ? &changed : nullptr, body.nextOnTransform);
    } else {
        ColliderBody* before = first;
        while (before->nextOnTransform != &body) before = before->nextOnTransform;
        before->nextOnTransform = body.nextOnTransform;
    }
    ColliderBody* heir = first == &body ? body.nextOnTransform : first;
    body.nextOnTransform = nullptr;
    if (body.queued) {
        body.queued = false;
        std::erase(queued, &body);
        if (heir) enqueue(*heir);
    }
}

void PhysicsWorld::Impl::sync(Group& g) {
    if (!g.parent) return;
    const bool wasFlat = g.flat;
    if (!adopt(g, parentPose(g.parent), nextEpoch++)) return;
    staleGroup(g);
    for (Frame* f : g.frames) {
        const bool turned = groupsTurnWhole && !wasFlat && !g.flat && g.even && f->checkedEven && !f->flat &&
                            !f->redraw && Vector3::scale(g.scale, f->localScale) == f->checkedScale;
        if (!turned) restage(*f);
    }
}

void PhysicsWorld::Impl::sync(Frame& f) {
    // Its scale as of the last pass: a turn since leaves it as it was.
    const Vector3 formerScale = f.scale;
#if LS_ENGINE_VALIDATION
    ++framesPlaced;
#endif
    adopt(f, derivedPose(f));
    f.poseAt = f.group->epoch;
    redraw(f);
    if (!(formerScale == f.scale))
        for (ColliderBody* body : f.members) touched.push_back(body);
    staleFrame(f);
}

void PhysicsWorld::Impl::resettle(ColliderBody& body) {
    Frame& f = current(*body.frame);
    const Transform& t = *body.transform;
    const Vector3 scale = worldScale(f.scale, t);
    if (body.shapeDirty || !(scale == body.scale)) {
        body.scale = scale;
        buildShape(body, scale, shapes);
    }
    settle(body, ParentPose{f.world, f.rotation, f.scale});
    drawLeaf(f, body);
    staleFrame(f);
}

void PhysicsWorld::Impl::syncAll() {
    // The bodies whose transforms changed since the last pass: those under another parent now
    // leave their frames first, so that no frame is left to read a parent that may be gone.
    looking.swap(queued);
    for (ColliderBody* first : looking) {
        first->queued = false;
        for (ColliderBody *body = first, *next; body; body = next) {
            next = body->nextOnTransform;
            if (body->transform->parent() == body->frame->parent) {
                touched.push_back(body);
            } else {
                leave(*body);
                reparented.push_back(body);
            }
        }
    }
    looking.clear();
    // Frames whose parent went under another one move to that one's group; those whose
    // parent's own values changed are placed again. Only then are groups read: a group's
    // transform may be gone once no frame's parent is under it.
    for (Frame* f : busy) {
        if (!f->parent) continue;
        // A parent whose stamp stayed has its values and its place in the tree as read.
        if (groupsTurnWhole && f->parent->localChange() == f->localSeen) continue;
#if LS_ENGINE_VALIDATION
        ++parentsRead;
#endif
        if (f->parent->parent() != f->group->parent)
            moving.push_back(f);
        else if (takeLocal(*f, false))
            restage(*f);
    }
    for (Frame* f : moving) {
        leaveGroup(*f);
        takeLocal(*f, true);
        joinGroup(*f);
        restage(*f);
    }
    moving.clear();
    for (Group* g : busyGroups) sync(*g);
    for (Frame* f : restaged) {
        f->restaged = false;
        if (!f->members.empty()) sync(*f);
    }
    restaged.clear();
    for (ColliderBody* body : touched)
        if (body->frame) resettle(*body);
    touched.clear();
    for (ColliderBody* body : reparented) join(*body, parentPose(body->transform->parent()));
    reparented.clear();
    drawStale();
    frames.dropEmpty(busy.size(), [](const Frame& f) { return f.members.empty(); });
    groups.dropEmpty(busyGroups.size(), [](const Group& g) { return g.frames.empty(); });
}

void PhysicsWorld::Impl::changed(void* cookie) {
    PhysicsWorld::get().m_Impl->enqueue(*static_cast<ColliderBody*>(cookie));
}

}  // namespace engine::detail
