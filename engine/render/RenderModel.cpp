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

// Where the object stands, through its parent's placement: a region test needs no more than that.
Vector3 positionOf(const Transform& t) {
    const Transform* parent = t.parent();
    return parent ? parent->localToWorldMatrix().multiplyPoint3x4(t.localPosition()) : t.localPosition();
}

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

// Whether one of the queries takes the renderer as it stands now; its draw goes to `meshes`.
void take(const MeshRenderer& r, std::span<const MeshQuery> queries, std::vector<MeshDraw>& meshes) {
    const Mesh* mesh = shownMesh(r);
    if (!mesh) return;
    for (const MeshQuery& query : queries) {
        if (mesh->name() != query.mesh) continue;
        if (query.region && !query.region->contains(positionOf(r.transform()))) continue;
        meshes.push_back(drawOf(r, mesh));
        return;
    }
}

bool sameMeshes(const std::vector<std::string>& kept, std::span<const MeshQuery> queries) {
    return kept.size() == queries.size() &&
           std::equal(kept.begin(), kept.end(), queries.begin(), [](const std::string& m, const MeshQuery& q) { return m == q.mesh; });
}

}  // namespace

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
    if (!candidates.m_Kept || candidates.m_Changes != meshShowChanges() || !sameMeshes(candidates.m_Meshes, queries)) {
        // Every renderer that shows a named mesh now, wherever it stands.
        auto& kept = candidates.m_Renderers;
        kept.clear();
        World::get().forEachEnabled<MeshRenderer>([&](MeshRenderer& r) {
            const Mesh* mesh = shownMesh(r);
            if (!mesh) return;
            uint64_t named = 0;
            for (std::size_t i = 0; i < queries.size(); ++i)
                if (queries[i].mesh == mesh->name()) named |= uint64_t{1} << i;
            if (named) kept.push_back({&r, &r.transform(), mesh, named});
        });
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return byCreation(a.renderer, b.renderer); });
        candidates.m_Meshes.clear();
        for (const MeshQuery& query : queries) candidates.m_Meshes.push_back(query.mesh);
        candidates.m_Changes = meshShowChanges();
        candidates.m_Kept = true;
    }
    // Until meshShowChanges() moves, each kept renderer stays enabled on an active object and
    // shows the mesh it showed: only where it stands is asked again.
    meshes.clear();
    // The segments of one ring come one after another and share their parent's placement.
    const Transform* parent = nullptr;
    const Matrix4x4* parentMatrix = nullptr;
    for (const MeshCandidates::Kept& k : candidates.m_Renderers) {
        const Transform& t = *k.transform;
        if (t.parent() != parent) {
            parent = t.parent();
            parentMatrix = parent ? &parent->localToWorldMatrix() : nullptr;
        }
        const Vector3 position = parentMatrix ? parentMatrix->multiplyPoint3x4(t.localPosition()) : t.localPosition();
        for (uint64_t named = k.queries; named; named &= named - 1) {
            const MeshQuery& query = queries[static_cast<std::size_t>(std::countr_zero(named))];
            if (query.region && !query.region->contains(position)) continue;
            meshes.push_back(drawOf(*k.renderer, k.mesh));
            break;
        }
    }
    sortDraws(meshes);
}

}  // namespace engine
