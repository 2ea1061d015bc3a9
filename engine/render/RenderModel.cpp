#include "engine/render/RenderModel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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
    const Renderer::ShownColors& colors = r.shownColors();
    return MeshDraw{&r, mesh, r.sharedMaterial().get(), t.localToWorldMatrix(), t.position(), t.rotation(),
                    t.lossyScale(), colors.color, colors.emission, r.sharedMaterial()->renderQueue(),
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
    void place(MeshDraw& d, const MeshRenderer& r, const Mesh* mesh, Vector3 position, int query) const {
        d.query = query;
        d.renderer = &r;
        d.mesh = mesh;
        d.material = r.sharedMaterial().get();
        d.position = position;
        d.renderQueue = d.material->renderQueue();
        d.layer = r.sceneObject().layer();
    }
    void fill(MeshDraw& d, const MeshRenderer& r, const Mesh* mesh, int query) {
        fillShape(d, r);
        const Transform& t = r.transform();
        d.localToWorld = m_Parent ? matrix() * t.localMatrix() : t.localMatrix();
        d.query = query;
        d.renderer = &r;
        d.mesh = mesh;
        d.material = r.sharedMaterial().get();
        d.position = {d.localToWorld.at(0, 3), d.localToWorld.at(1, 3), d.localToWorld.at(2, 3)};
        d.emission = r.shownColors().emission;
        d.renderQueue = d.material->renderQueue();
        d.layer = r.sceneObject().layer();
    }
    // Of a placed draw, the rotation, scale and colour.
    void fillShape(MeshDraw& d, const MeshRenderer& r) {
        const Transform& t = r.transform();
        if (m_Parent) {
            if (!m_HasRotationAndScale) {
                m_Rotation = m_Parent->rotation();
                m_Scale = m_Parent->lossyScale();
                m_HasRotationAndScale = true;
            }
            d.rotation = m_Rotation * t.localRotation();
            d.scale = Vector3::scale(m_Scale, t.localScale());
        } else {
            d.rotation = t.localRotation();
            d.scale = t.localScale();
        }
        d.color = r.shownColors().color;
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
                                           c->backgroundColor(), c->clearFlags(), c->depth(), c->cullingMask(),
                                           c->targetTexture()});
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

// Copied into a new draw: cheaper than building the defaults field by field.
const MeshDraw kBlankDraw;

// The draw the query asks for: the placement alone (made here, as the readers of many draws
// ask) or the whole of it.
void emitWhole(std::size_t query, const MeshRenderer& r, const Mesh* mesh, UnderParent& under, std::vector<MeshDraw>& meshes) {
    under.fill(meshes.emplace_back(kBlankDraw), r, mesh, static_cast<int>(query));
}
[[gnu::always_inline]] inline void emit(std::span<const MeshQuery> queries, std::size_t query, const MeshRenderer& r, const Mesh* mesh,
                                         Vector3 position, UnderParent& under, std::vector<MeshDraw>& meshes) {
    if (queries[query].placementOnly)
        under.place(meshes.emplace_back(kBlankDraw), r, mesh, position, static_cast<int>(query));
    else
        emitWhole(query, r, mesh, under, meshes);
}

// Whether one of the queries takes the renderer as it stands now; its draw goes to `meshes`.
void take(const MeshRenderer& r, std::span<const MeshQuery> queries, std::vector<MeshDraw>& meshes) {
    const Mesh* mesh = shownMesh(r);
    if (!mesh) return;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const MeshQuery& query = queries[i];
        if (mesh->name() != query.mesh) continue;
        UnderParent under;
        under.at(r.transform().parent());
        const Vector3 position = under.position(r.transform());
        if (query.region && !query.region->contains(position)) continue;
        emit(queries, i, r, mesh, position, under, meshes);
        return;
    }
}

// A point through a placement, with Matrix4x4::multiplyPoint3x4's arithmetic (so the same
// float), worked out where it is needed.
inline Vector3 pointThrough(const Matrix4x4& m, Vector3 p) {
    return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}

// A region as Bounds::contains tests it: its lowest and highest corners.
struct RegionCorners {
    float lo[3];
    float hi[3];
    void take(const Bounds& region) {
        const Vector3 min = region.min(), max = region.max();
        lo[0] = min.x, lo[1] = min.y, lo[2] = min.z;
        hi[0] = max.x, hi[1] = max.y, hi[2] = max.z;
    }
    bool contains(Vector3 p) const {
        return p.x >= lo[0] && p.x <= hi[0] && p.y >= lo[1] && p.y <= hi[1] && p.z >= lo[2] && p.z <= hi[2];
    }
};

// How many kept renderers ahead a reading walk asks for their objects.
constexpr std::size_t kLookAhead = 6;

bool sameMeshes(const std::vector<std::string>& kept, std::span<const MeshQuery> queries) {
    return kept.size() == queries.size() &&
           std::equal(kept.begin(), kept.end(), queries.begin(), [](const std::string& m, const MeshQuery& q) { return m == q.mesh; });
}

// A group's box carries rounding margins of this part of the terms its values were summed from:
// far more than the float products that place the members can stray from exact ones.
constexpr double kMargin = 1e-4;
constexpr double kTinyMargin = 1e-30;

}  // namespace

void RenderModel::readPlacement(MeshCandidates::Kept& k) {
    const SceneObject* parent = k.object->parent();
    k.parent = parent ? &parent->transform() : nullptr;
    k.local = k.object->transform().localPosition();
}

// Before the kept renderers change: the groups as they are, with their members' objects.
void RenderModel::keepFormerGroups(MeshCandidates& candidates) {
    candidates.m_Former.swap(candidates.m_Groups);
    candidates.m_FormerMembers.clear();
    for (const MeshCandidates::Kept& k : candidates.m_Renderers) candidates.m_FormerMembers.push_back(k.object);
}

// A former group's box, if one of the next few former groups has the same parent and members
// and none of them has changed its own values since the box's places were read: those are the
// places read now. A new object in a freed one's room has a newer change than any box.
bool RenderModel::takeFormerBox(MeshCandidates::Group& g, const MeshCandidates& candidates, std::size_t& former) {
    constexpr std::size_t kLookAlong = 4;
    const std::vector<MeshCandidates::Group>& groups = candidates.m_Former;
    for (std::size_t f = former; f < groups.size() && f < former + kLookAlong; ++f) {
        const MeshCandidates::Group& old = groups[f];
        if (old.parent != g.parent) continue;
        if (!old.boxMade || old.end - old.begin != g.end - g.begin || g.parent->localChange() > old.boxAt) return false;
        for (uint32_t i = 0; i < g.end - g.begin; ++i) {
            const MeshCandidates::Kept& k = candidates.m_Renderers[g.begin + i];
            if (candidates.m_FormerMembers[old.begin + i] != k.object || k.object->transform().localChange() > old.boxAt)
                return false;
        }
        g.boxAt = old.boxAt;
        g.boxMade = true;
        g.boxed = old.boxed;
        std::copy(std::begin(old.centre), std::end(old.centre), g.centre);
        std::copy(std::begin(old.extent), std::end(old.extent), g.extent);
        std::copy(std::begin(old.magnitude), std::end(old.magnitude), g.magnitude);
        g.rowsKept = old.rowsKept;
        std::memcpy(g.rowAbove, old.rowAbove, sizeof g.rowAbove);
        std::copy(std::begin(old.rowLo), std::end(old.rowLo), g.rowLo);
        std::copy(std::begin(old.rowHi), std::end(old.rowHi), g.rowHi);
        former = f + 1;
        return true;
    }
    return false;
}

// Runs of kept renderers under one parent, their places read at `now`; the boxes of the former
// groups (keepFormerGroups) kept where they still hold.
void RenderModel::groupCandidates(MeshCandidates& candidates, uint64_t now) {
    std::vector<MeshCandidates::Group>& groups = candidates.m_Groups;
    groups.clear();
    const std::vector<MeshCandidates::Kept>& kept = candidates.m_Renderers;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Transform* parent = kept[i].parent;
        if (groups.empty() || groups.back().parent != parent) {
            MeshCandidates::Group& g = groups.emplace_back();
            g.begin = static_cast<uint32_t>(i);
            g.parent = parent;
            g.above = parent ? parent->parent() : nullptr;
            g.queries = 0;
            g.readAt = now;
            g.boxAt = now;
            g.boxMade = false;
            g.boxed = false;
            g.rowsKept = 0;
        }
        groups.back().end = static_cast<uint32_t>(i + 1);
        groups.back().queries |= kept[i].queries;
    }
    std::size_t former = 0;
    for (MeshCandidates::Group& g : groups)
        if (g.parent) takeFormerBox(g, candidates, former);
    candidates.m_Former.clear();
}

// The box round the members' local positions carried through the parent's own placement, exactly
// (in doubles); the rounding of the float products comes on when it is tested.
void RenderModel::makeBox(MeshCandidates::Group& g, const MeshCandidates& candidates) {
    g.boxMade = true;
    g.boxAt = g.readAt;
    g.rowsKept = 0;
    g.boxed = false;
    const Vector3 first = candidates.m_Renderers[g.begin].local;
    double lo[3] = {first.x, first.y, first.z}, hi[3] = {first.x, first.y, first.z};
    for (uint32_t i = g.begin; i < g.end; ++i) {
        const Vector3 l = candidates.m_Renderers[i].local;
        const double v[3] = {l.x, l.y, l.z};
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(v[a])) return;
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    }
    const Matrix4x4 m = g.parent->localMatrix();
    for (int row = 0; row < 3; ++row) {
        double centre = m.at(row, 3), extent = 0, magnitude = std::fabs(m.at(row, 3));
        for (int a = 0; a < 3; ++a) {
            const double e = m.at(row, a);
            centre += e * ((lo[a] + hi[a]) / 2);
            extent += std::fabs(e) * ((hi[a] - lo[a]) / 2);
            magnitude += std::fabs(e) * std::max(std::fabs(lo[a]), std::fabs(hi[a]));
        }
        if (!std::isfinite(centre) || !std::isfinite(extent) || !std::isfinite(magnitude)) return;
        g.centre[row] = centre;
        g.extent[row] = extent;
        g.magnitude[row] = magnitude;
    }
    g.boxed = true;
}

// The matrix of a group's parent's parent as the box test reads it: its rows as they are (to tell
// a row that stayed), and its entries and their sizes taken into doubles once for all the groups
// under it.
struct RenderModel::AboveRows {
    float row[3][4];
    double entry[3][4];
    double size[3][4];
    // A box carried through finite entries comes out finite: its terms are float-sized products.
    bool finite;
    void take(const Matrix4x4& m) {
        finite = true;
        for (int r = 0; r < 3; ++r)
            for (int a = 0; a < 4; ++a) {
                row[r][a] = m.at(r, a);
                entry[r][a] = m.at(r, a);
                size[r][a] = std::fabs(m.at(r, a));
                finite = finite && std::isfinite(m.at(r, a));
            }
    }
};

// The group's box along one axis of the world, margins on: carried through the row of `above`
// (the parent's parent; null at the top), and kept with the group for the row it was carried
// through.
bool RenderModel::boxRow(MeshCandidates::Group& g, const AboveRows* above, int row, double& lo, double& hi) {
    double centre = g.centre[row], extent = g.extent[row], magnitude = g.magnitude[row];
    if (above) {
        const double* entry = above->entry[row];
        const double* size = above->size[row];
        centre = entry[3];
        extent = 0;
        magnitude = size[3];
        for (int a = 0; a < 3; ++a) {
            centre += entry[a] * g.centre[a];
            extent += size[a] * g.extent[a];
            magnitude += size[a] * g.magnitude[a];
        }
    }
    extent += kMargin * magnitude + kTinyMargin;
    if (!std::isfinite(centre) || !std::isfinite(extent)) return false;
    lo = centre - extent;
    hi = centre + extent;
    if (above) {
        std::memcpy(g.rowAbove[row], above->row[row], sizeof g.rowAbove[row]);
        g.rowLo[row] = lo;
        g.rowHi[row] = hi;
        g.rowsKept |= static_cast<uint8_t>(1u << row);
    }
    return true;
}

// Whether every region the members' queries ask for misses the group's box, carried into the
// world through `above` (the parent's parent; null at the top), margins on. A region is missed
// along one axis: the axes kept from before whose row of `above` stayed as it was (the height,
// under a tower turning about its axis) are tried first, and the others worked out only while
// none of those tells. Any entry of `above` not finite, and nothing is kept out.
bool RenderModel::keptOut(MeshCandidates::Group& g, const AboveRows* above, std::span<const MeshQuery> queries) {
    if (above && !above->finite) return false;
    double lo[3], hi[3];
    uint8_t known = 0;
    for (int row = 0; row < 3; ++row)
        if (above && (g.rowsKept >> row & 1) && std::memcmp(g.rowAbove[row], above->row[row], sizeof g.rowAbove[row]) == 0) {
            lo[row] = g.rowLo[row];
            hi[row] = g.rowHi[row];
            known |= static_cast<uint8_t>(1u << row);
        }
    for (uint64_t named = g.queries; named; named &= named - 1) {
        const std::optional<Bounds>& region = queries[static_cast<std::size_t>(std::countr_zero(named))].region;
        if (!region) return false;
        const Vector3 min = region->min(), max = region->max();
        auto misses = [&](int row) { return hi[row] < (&min.x)[row] || lo[row] > (&max.x)[row]; };
        bool out = false;
        for (int row = 0; row < 3 && !out; ++row) out = (known >> row & 1) && misses(row);
        for (int row = 0; row < 3 && !out; ++row) {
            if (known >> row & 1) continue;
            if (!boxRow(g, above, row, lo[row], hi[row])) return false;
            known |= static_cast<uint8_t>(1u << row);
            out = misses(row);
        }
        if (!out) return false;
    }
    return true;
}

// Every renderer that shows a named mesh now, wherever it stands.
void RenderModel::findCandidates(std::span<const MeshQuery> queries, MeshCandidates& candidates) {
    auto& kept = candidates.m_Renderers;
    kept.clear();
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
        MeshCandidates::Kept& k = kept.emplace_back(MeshCandidates::Kept{&r, &r.sceneObject(), mesh, lastNamed, nullptr, {}});
        readPlacement(k);
    });
    auto byRenderer = [](const auto& a, const auto& b) { return byCreation(a.renderer, b.renderer); };
    if (!std::is_sorted(kept.begin(), kept.end(), byRenderer)) std::sort(kept.begin(), kept.end(), byRenderer);
    candidates.m_Meshes.clear();
    for (const MeshQuery& query : queries) candidates.m_Meshes.push_back(query.mesh);
    candidates.m_Kept = true;
}

// Only renderers going out of sight have moved the count since the renderers were found: those
// still shown are the ones a new search would find, in the same order.
void RenderModel::dropHidden(MeshCandidates& candidates) {
    std::erase_if(candidates.m_Renderers, [](const MeshCandidates::Kept& k) { return shownMesh(*k.renderer) != k.mesh; });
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
    const uint64_t now = Transform::lastChange();
    const uint64_t changes = meshShowChanges(), hides = meshHides();
    // Until meshShowChanges() moves, each kept renderer stays enabled on an active object and
    // shows the mesh it showed: only where it stands is asked again, and of that only what a
    // change may have moved. A kept parent stays the object's (so alive) until parentChanges()
    // moves; a child's own change marks its parent below.
    if (!candidates.m_Kept || changes - hides != candidates.m_Changes - candidates.m_Hides ||
        !sameMeshes(candidates.m_Meshes, queries)) {
        keepFormerGroups(candidates);
        findCandidates(queries, candidates);
        groupCandidates(candidates, now);
    } else if (changes != candidates.m_Changes || candidates.m_ParentChanges != Transform::parentChanges()) {
        keepFormerGroups(candidates);
        if (changes != candidates.m_Changes) dropHidden(candidates);
        std::vector<MeshCandidates::Kept>& kept = candidates.m_Renderers;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            // The walk waits on memory, an object or two per renderer: ask for those a few
            // renderers ahead (the parent link lies just before the transform).
            if (i + kLookAhead < kept.size()) {
                const char* ahead = reinterpret_cast<const char*>(&kept[i + kLookAhead].object->transform());
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead - 64);
            }
            readPlacement(kept[i]);
        }
        groupCandidates(candidates, now);
    }
    candidates.m_Changes = changes;
    candidates.m_Hides = hides;
    candidates.m_ParentChanges = Transform::parentChanges();
    uint64_t regions = 0;
    for (std::size_t i = 0; i < queries.size(); ++i)
        if (queries[i].region) regions |= uint64_t{1} << i;
    // Each region's corners, worked out once for all the renderers tested against it.
    RegionCorners corners[64];
    for (std::size_t i = 0; i < queries.size(); ++i)
        if (queries[i].region) corners[i].take(*queries[i].region);
    meshes.clear();
    candidates.m_Passed = 0;
    candidates.m_Made = 0;
    // The segments of one ring come one after another and share their parent's placement; the
    // rings of a tower share the tower's.
    UnderParent under;
    const Transform* above = nullptr;
    AboveRows aboveRows;
    std::vector<MeshCandidates::Kept>& kept = candidates.m_Renderers;
    std::vector<MeshCandidates::Group>& groups = candidates.m_Groups;
    // Between two looks the frame has taken the parents out of the cache: each group asks for its
    // parent's stamps, so ask for those a few groups ahead.
    constexpr std::size_t kGroupsAhead = 4;
    auto askFor = [](const Transform* t) {
        if (!t) return;
        __builtin_prefetch(t);
        __builtin_prefetch(reinterpret_cast<const char*>(t) + 64);
    };
    for (std::size_t i = 0; i < kGroupsAhead && i < groups.size(); ++i) askFor(groups[i].parent);
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        MeshCandidates::Group& g = groups[gi];
        if (gi + kGroupsAhead < groups.size()) askFor(groups[gi + kGroupsAhead].parent);
        if (!g.parent || g.parent->changeAtOrBelow() > g.readAt) {
            // What moved may lie deeper (a gem turning on a segment): the box holds while neither
            // the parent nor a member has changed its own values.
            bool moved = !g.parent || g.parent->localChange() > g.readAt;
            for (uint32_t i = g.begin; i < g.end; ++i) {
                const Transform& t = kept[i].object->transform();
                moved = moved || t.localChange() > g.readAt;
                kept[i].local = t.localPosition();
            }
            g.readAt = now;
            if (moved) g.boxMade = false;
        }
        if (g.parent && !(g.queries & ~regions)) {
            if (!g.boxMade) {
                makeBox(g, candidates);
                ++candidates.m_Made;
            }
            if (g.boxed) {
                if (g.above && g.above != above) {
                    above = g.above;
                    aboveRows.take(above->localToWorldMatrix());
                }
                if (keptOut(g, g.above ? &aboveRows : nullptr, queries)) {
                    ++candidates.m_Passed;
                    continue;
                }
            }
        }
        // The members' renderers and objects are read for each draw taken: asked for before the
        // parent's placement is worked out.
        for (uint32_t i = g.begin; i < g.end; ++i) {
            __builtin_prefetch(kept[i].renderer);
            __builtin_prefetch(kept[i].object);
        }
        under.at(g.parent);
        const Matrix4x4* placement = g.parent ? &g.parent->localToWorldMatrix() : nullptr;
        for (uint32_t i = g.begin; i < g.end; ++i) {
            const MeshCandidates::Kept& k = kept[i];
            const Vector3 position = placement ? pointThrough(*placement, k.local) : k.local;
            for (uint64_t named = k.queries; named; named &= named - 1) {
                const auto q = static_cast<std::size_t>(std::countr_zero(named));
                if ((regions >> q & 1) && !corners[q].contains(position)) continue;
                emit(queries, q, *k.renderer, k.mesh, position, under, meshes);
                break;
            }
        }
    }
    sortDraws(meshes);
}

void RenderModel::completeDraws(std::span<MeshDraw> draws, DrawDetail detail) {
    UnderParent under;
    for (MeshDraw& d : draws) {
        under.at(d.renderer->transform().parent());
        if (detail == DrawDetail::Whole)
            under.fill(d, *d.renderer, d.mesh, d.query);
        else
            under.fillShape(d, *d.renderer);
    }
}

}  // namespace engine
