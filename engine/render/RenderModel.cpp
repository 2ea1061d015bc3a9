#include "engine/render/RenderModel.h"

#include <algorithm>
#include <bit>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

namespace {

bool byCreation(const Object* a, const Object* b) { return a->instanceId() < b->instanceId(); }

// Scratch lists for the walk, kept between frames.
template <class T>
std::vector<T*>& enabled() {
    static auto* list = new std::vector<T*>();
    World::get().enabledOfType(*list);
    // The per-type lists keep no order; creation order makes frames alike from run to run. They
    // seldom change between frames, so they mostly come sorted already.
    if (!std::is_sorted(list->begin(), list->end(), byCreation)) std::sort(list->begin(), list->end(), byCreation);
    return *list;
}

// The mesh a visible renderer shows, or null (MeshRenderer::visible without copying the mesh's
// pointer twice).
const Mesh* shownMesh(const MeshRenderer& r) {
    if (!r.isActiveAndEnabled() || !r.sharedMaterial()) return nullptr;
    const MeshFilter* filter = r.filter();
    return filter ? filter->mesh().get() : nullptr;
}

MeshDraw drawOf(const MeshRenderer& r, const Mesh* mesh) {
    const Transform& t = r.transform();
    return MeshDraw{&r, mesh, r.sharedMaterial().get(), t.localToWorldMatrix(), t.position(), t.rotation(),
                    t.lossyScale(), r.color("_Color"), r.color("_EmissionColor"), r.sharedMaterial()->renderQueue(),
                    r.sceneObject().layer()};
}

// Where the objects under one parent stand, the parent's placement worked out once for all of
// them (when first needed) with the transform's own arithmetic, so each draw equals drawOf's.
class UnderParent {
public:
    void at(const Transform* parent) {
        if (parent == m_Parent) return;
        m_Parent = parent;
        m_Matrix = nullptr;
        m_HasRotationAndScale = false;
    }
    // The object's position through its parent's placement: a region test needs no more.
    Vector3 position(const Transform& t) { return position(t.localPosition()); }
    Vector3 position(Vector3 local) { return m_Parent ? matrix().multiplyPoint3x4(local) : local; }
    void place(MeshDraw& d, const MeshRenderer& r, const Mesh* mesh, Vector3 position) const {
        d.renderer = &r;
        d.mesh = mesh;
        d.material = r.sharedMaterial().get();
        d.position = position;
        d.renderQueue = d.material->renderQueue();
        d.layer = r.sceneObject().layer();
    }
    void fill(MeshDraw& d, const MeshRenderer& r, const Mesh* mesh) {
        const Transform& t = r.transform();
        if (m_Parent) {
            if (!m_HasRotationAndScale) {
                m_Rotation = m_Parent->rotation();
                m_Scale = m_Parent->lossyScale();
                m_HasRotationAndScale = true;
            }
            d.localToWorld = matrix() * t.localMatrix();
            d.rotation = m_Rotation * t.localRotation();
            d.scale = Vector3::scale(m_Scale, t.localScale());
        } else {
            d.localToWorld = t.localMatrix();
            d.rotation = t.localRotation();
            d.scale = t.localScale();
        }
        d.renderer = &r;
        d.mesh = mesh;
        d.material = r.sharedMaterial().get();
        d.position = {d.localToWorld.at(0, 3), d.localToWorld.at(1, 3), d.localToWorld.at(2, 3)};
        d.color = r.color("_Color");
        d.emission = r.color("_EmissionColor");
        d.renderQueue = d.material->renderQueue();
        d.layer = r.sceneObject().layer();
    }

private:
    const Matrix4x4& matrix() {
        if (!m_Matrix) m_Matrix = &m_Parent->localToWorldMatrix();
        return *m_Matrix;
    }
    const Transform* m_Parent = nullptr;
    const Matrix4x4* m_Matrix = nullptr;
    bool m_HasRotationAndScale = false;
    Quaternion m_Rotation;
    Vector3 m_Scale;
};

bool byQueue(const MeshDraw& a, const MeshDraw& b) { return a.renderQueue < b.renderQueue; }

// Render queue first, creation next: the order collect gives.
void sortDraws(std::vector<MeshDraw>& meshes) {
    if (!std::is_sorted(meshes.begin(), meshes.end(), byQueue))
        std::stable_sort(meshes.begin(), meshes.end(), byQueue);
}

}  // namespace

void RenderModel::collect(RenderFrame& frame) {
    frame.cameras.clear();
    frame.meshes.clear();
    frame.particles.clear();
    frame.lights.clear();
    std::vector<Camera*>& cameras = enabled<Camera>();
    auto byDepth = [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); };
    if (!std::is_sorted(cameras.begin(), cameras.end(), byDepth)) std::stable_sort(cameras.begin(), cameras.end(), byDepth);
    for (Camera* c : cameras) {
        const Transform& t = c->transform();
        frame.cameras.push_back(CameraView{c, t.position(), t.rotation(), c->orthographic(), c->fieldOfView(),
                                           c->orthographicSize(), c->nearClipPlane(), c->farClipPlane(),
                                           c->backgroundColor(), c->clearFlags(), c->depth(), c->cullingMask()});
    }
    for (MeshRenderer* r : enabled<MeshRenderer>())
        if (const Mesh* mesh = shownMesh(*r)) frame.meshes.push_back(drawOf(*r, mesh));
    sortDraws(frame.meshes);
    for (ParticleSystem* ps : enabled<ParticleSystem>()) {
        if (ps->particleCount() == 0) continue;
        const Material* m = ps->sharedMaterial().get();
        frame.particles.push_back(ParticleDraw{ps, m, ps->transform().position(), ps->sceneObject().layer(),
                                               ps->particleCount(),
                                               ps->settings().startColor,
                                               m ? m->getColor("_EmissionColor") : Color()});
    }
    for (Light* l : enabled<Light>()) {
        const Transform& t = l->transform();
        frame.lights.push_back(LightData{l->type, t.position(), t.rotation() * Vector3::forward(), l->color,
                                         l->intensity, l->range, l->spotAngle});
    }
}

namespace {

// The draw the query asks for: the placement alone or the whole of it.
void emit(const MeshQuery& query, const MeshRenderer& r, const Mesh* mesh, Vector3 position, UnderParent& under,
          std::vector<MeshDraw>& meshes) {
    MeshDraw& d = meshes.emplace_back();
    if (query.placementOnly)
        under.place(d, r, mesh, position);
    else
        under.fill(d, r, mesh);
}

// Whether one of the queries takes the renderer as it stands now; its draw goes to `meshes`.
void take(const MeshRenderer& r, std::span<const MeshQuery> queries, std::vector<MeshDraw>& meshes) {
    const Mesh* mesh = shownMesh(r);
    if (!mesh) return;
    for (const MeshQuery& query : queries) {
        if (mesh->name() != query.mesh) continue;
        UnderParent under;
        under.at(r.transform().parent());
        const Vector3 position = under.position(r.transform());
        if (query.region && !query.region->contains(position)) continue;
        emit(query, r, mesh, position, under, meshes);
        return;
    }
}

// How many kept renderers ahead the walk asks for their objects.
constexpr std::size_t kLookAhead = 6;

bool sameMeshes(const std::vector<std::string>& kept, std::span<const MeshQuery> queries) {
    return kept.size() == queries.size() &&
           std::equal(kept.begin(), kept.end(), queries.begin(), [](const std::string& m, const MeshQuery& q) { return m == q.mesh; });
}

}  // namespace

void RenderModel::readPlacement(MeshCandidates::Kept& k, uint64_t now) {
    const SceneObject* parent = k.object->parent();
    k.parent = parent ? &parent->transform() : nullptr;
    k.local = k.object->transform().localPosition();
    k.readAt = now;
}

// Every renderer that shows a named mesh now, wherever it stands.
void RenderModel::findCandidates(std::span<const MeshQuery> queries, MeshCandidates& candidates) {
    auto& kept = candidates.m_Renderers;
    kept.clear();
    const uint64_t now = Transform::lastChange();
    // Many renderers share a mesh: its names are compared once a pass.
    const Mesh* lastMesh = nullptr;
    uint64_t lastNamed = 0;
    World::get().forEachEnabled<MeshRenderer>([&](MeshRenderer& r) {
        const Mesh* mesh = shownMesh(r);
        if (!mesh) return;
        if (mesh != lastMesh) {
            lastMesh = mesh;
            lastNamed = 0;
            for (std::size_t i = 0; i < queries.size(); ++i)
                if (queries[i].mesh == mesh->name()) lastNamed |= uint64_t{1} << i;
        }
        if (!lastNamed) return;
        MeshCandidates::Kept& k = kept.emplace_back(MeshCandidates::Kept{&r, &r.sceneObject(), mesh, lastNamed, nullptr, {}, 0});
        readPlacement(k, now);
    });
    auto byRenderer = [](const auto& a, const auto& b) { return byCreation(a.renderer, b.renderer); };
    if (!std::is_sorted(kept.begin(), kept.end(), byRenderer)) std::sort(kept.begin(), kept.end(), byRenderer);
    candidates.m_Meshes.clear();
    for (const MeshQuery& query : queries) candidates.m_Meshes.push_back(query.mesh);
    candidates.m_Changes = meshShowChanges();
    candidates.m_ParentChanges = Transform::parentChanges();
    candidates.m_Kept = true;
}

void RenderModel::collectMeshes(std::vector<MeshDraw>& meshes, std::span<const MeshQuery> queries) {
    meshes.clear();
    World::get().forEachEnabled<MeshRenderer>([&](MeshRenderer& r) { take(r, queries, meshes); });
    std::sort(meshes.begin(), meshes.end(),
              [](const MeshDraw& a, const MeshDraw& b) { return byCreation(a.renderer, b.renderer); });
    sortDraws(meshes);
}

void RenderModel::collectMeshes(std::vector<MeshDraw>& meshes, std::span<const MeshQuery> queries,
                                MeshCandidates& candidates) {
    // A bit per query: more than that many go the long way.
    if (queries.size() > 64) {
        collectMeshes(meshes, queries);
        return;
    }
    if (!candidates.m_Kept || candidates.m_Changes != meshShowChanges() || !sameMeshes(candidates.m_Meshes, queries))
        findCandidates(queries, candidates);
    // Until meshShowChanges() moves, each kept renderer stays enabled on an active object and
    // shows the mesh it showed: only where it stands is asked again, and of that only what a
    // change may have moved. A kept parent stays the object's (so alive) until parentChanges()
    // moves; a child's own change marks its parent below.
    const uint64_t now = Transform::lastChange();
    const bool reparented = candidates.m_ParentChanges != Transform::parentChanges();
    meshes.clear();
    // The segments of one ring come one after another and share their parent's placement.
    UnderParent under;
    const Transform* group = nullptr;
    uint64_t groupBelow = 0;
    std::vector<MeshCandidates::Kept>& kept = candidates.m_Renderers;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        MeshCandidates::Kept& k = kept[i];
        if (reparented) {
            // The walk then waits on memory, an object or two per renderer: ask for those a few
            // renderers ahead (the parent link lies just before the transform).
            if (i + kLookAhead < kept.size()) {
                const char* ahead = reinterpret_cast<const char*>(&kept[i + kLookAhead].object->transform());
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead - 64);
            }
            readPlacement(k, now);
        } else if (!k.parent) {
            k.local = k.object->transform().localPosition();
        } else {
            if (k.parent != group) {
                group = k.parent;
                groupBelow = group->changeAtOrBelow();
            }
            if (groupBelow > k.readAt) readPlacement(k, now);
        }
        under.at(k.parent);
        const Vector3 position = under.position(k.local);
        for (uint64_t named = k.queries; named; named &= named - 1) {
            const MeshQuery& query = queries[static_cast<std::size_t>(std::countr_zero(named))];
            if (query.region && !query.region->contains(position)) continue;
            emit(query, *k.renderer, k.mesh, position, under, meshes);
            break;
        }
    }
    candidates.m_ParentChanges = Transform::parentChanges();
    sortDraws(meshes);
}

void RenderModel::completeDraws(std::span<MeshDraw> draws) {
    UnderParent under;
    for (MeshDraw& d : draws) {
        under.at(d.renderer->transform().parent());
        under.fill(d, *d.renderer, d.mesh);
    }
}

}  // namespace engine
