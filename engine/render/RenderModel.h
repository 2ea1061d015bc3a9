#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/render/Camera.h"

namespace engine {

class Material;
class Mesh;
class Transform;
class SceneObject;
class MeshRenderer;
class ParticleSystem;
class Texture;

// One visible mesh: where it stands in the world and the colours it shows ("_Color" and
// "_EmissionColor", each from the renderer's block over its material).
struct MeshDraw {
    const MeshRenderer* renderer = nullptr;
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    Matrix4x4 localToWorld;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    Color color;
    Color emission;
    int renderQueue = 0;
    // A camera shows it when its culling mask holds this layer.
    int layer = 0;
    // Of the queries of RenderModel::collectMeshes, the first that took it (0 from collect).
    int query = 0;
};

// What RenderModel::completeDraws fills in beyond the placement: all of it, or what a reader of
// the shapes and their colours needs (rotation, scale and colour; the matrix and the emission
// stay at their defaults).
enum class DrawDetail { Whole, ShapeAndColor };

// A particle system with live particles, drawn at its object.
struct ParticleDraw {
    const ParticleSystem* system = nullptr;
    const Material* material = nullptr;
    Vector3 position;
    int layer = 0;
    int count = 0;
    Color color;
    Color emission;
};

struct CameraView {
    const Camera* camera = nullptr;
    Vector3 position;
    Quaternion rotation;
    bool orthographic = false;
    float fieldOfView = 60;
    float orthographicSize = 5;
    float nearClip = 0.3f;
    float farClip = 1000;
    Color background;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    float depth = 0;
    LayerMask cullingMask = LayerMask::everything();
    // Drawn into this render target instead of the screen, when set.
    std::shared_ptr<Texture> target;
};

struct LightData {
    LightType type = LightType::Directional;
    Vector3 position;
    // Where it shines: the object's forward axis.
    Vector3 direction{0, 0, 1};
    Color color;
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;
};

// What a frame shows, for a drawing backend or a frame capture: cameras in drawing order,
// meshes by render queue (then creation), particles and lights. Nothing here draws.
struct RenderFrame {
    std::vector<CameraView> cameras;
    std::vector<MeshDraw> meshes;
    std::vector<ParticleDraw> particles;
    std::vector<LightData> lights;
};

// A part of the frame's meshes: the renderers that show the named mesh and, with a region, stand
// in it (by their object's position). A reader that needs a few of the meshes (the ball and the
// ring under it, say) pays for those alone.
struct MeshQuery {
    std::string mesh;
    std::optional<Bounds> region;
    // Where they stand is all the reader needs of most of them: each draw holds its renderer,
    // mesh, material, position, render queue and layer, the rest left at its defaults until
    // RenderModel::completeDraws fills it in for those the reader looks at closer.
    bool placementOnly = false;
};

// The renderers a reader's queries may take, kept from one call to the next: a reader that looks
// every frame walks those few instead of every renderer, and they are found again whenever
// meshShowChanges() has moved by more than renderers going out of sight (or the queries name
// other meshes). Their local positions are kept too, read again only for the children of a
// parent with a change at or below it. The children of one parent keep a box round where they
// stand in the space above the parent, so a region query passes over a whole group that the box
// keeps out of every region asked for.
class MeshCandidates {
public:
    // Renderers kept at the last call (each still checked at every call).
    std::size_t size() const { return m_Renderers.size(); }
    // Of the last call's groups of renderers under one parent, how many were passed over whole.
    std::size_t groupsPassed() const { return m_Passed; }
    // Of the last call's groups, how many had their box worked out anew (not kept from before).
    std::size_t boxesMade() const { return m_Made; }

private:
    friend class RenderModel;
    struct Kept {
        const MeshRenderer* renderer;
        const SceneObject* object;
        const Mesh* mesh;
        uint64_t queries;  // bit i: the i-th query names the mesh
        // The object's parent and local position as last read.
        const Transform* parent;
        Vector3 local;
    };
    // Kept renderers [begin, end) one after another under one parent (null: at the scene's root).
    struct Group {
        uint32_t begin;
        uint32_t end;
        const Transform* parent;
        const Transform* above;  // the parent's parent
        uint64_t queries;        // what the members' queries name, together
        uint64_t readAt;         // Transform::lastChange() when the members' places were read
        // Where the members stand in the space above the parent (the world's at the top), as a
        // centre and half sizes, rounding margins included, and how large the terms they were
        // summed from are. Worked out when first needed after a read, from the places read at
        // boxAt; unset when not finite.
        uint64_t boxAt;
        bool boxMade;
        bool boxed;
        double centre[3];
        double extent[3];
        double magnitude[3];
        // The box carried into the world along each axis (bit i of rowsKept: axis i is kept),
        // with the row of the matrix above that carried it.
        uint8_t rowsKept;
        float rowAbove[3][4];
        double rowLo[3];
        double rowHi[3];
    };
    std::vector<Kept> m_Renderers;  // in creation order
    std::vector<Group> m_Groups;
    // The groups before the renderers were read again, and their members' objects (by the
    // groups' ranges): a group with the same members keeps its box.
    std::vector<Group> m_Former;
    std::vector<const SceneObject*> m_FormerMembers;
    std::vector<std::string> m_Meshes;
    uint64_t m_Changes = 0;
    uint64_t m_Hides = 0;
    uint64_t m_ParentChanges = 0;
    std::size_t m_Passed = 0;
    std::size_t m_Made = 0;
    bool m_Kept = false;
};

class RenderModel {
public:
    // Fills the frame from the scene as it is now; the vectors keep their room between calls.
    static void collect(RenderFrame& frame);
    // The meshes any of the queries asks for, as collect gives them and in its order; `meshes`
    // keeps its room between calls.
    static void collectMeshes(std::vector<MeshDraw>& meshes, std::span<const MeshQuery> queries);
    // The same, from the renderers `candidates` keeps between calls.
    static void collectMeshes(std::vector<MeshDraw>& meshes, std::span<const MeshQuery> queries,
                              MeshCandidates& candidates);
    // Makes draws taken by a placement-only query whole, as collect gives them, or fills in the
    // part of them asked for (in the same frame: the renderers must still be there). Draws under
    // one parent that come one after another share the parent's placement.
    static void completeDraws(std::span<MeshDraw> draws, DrawDetail detail = DrawDetail::Whole);

private:
    static void findCandidates(std::span<const MeshQuery> queries, MeshCandidates& candidates);
    static void dropHidden(MeshCandidates& candidates);
    static void keepFormerGroups(MeshCandidates& candidates);
    static void groupCandidates(MeshCandidates& candidates, uint64_t now);
    static bool takeFormerBox(MeshCandidates::Group& group, const MeshCandidates& candidates, std::size_t& former);
    static void readPlacement(MeshCandidates::Kept& kept);
    static void makeBox(MeshCandidates::Group& group, const MeshCandidates& candidates);
    struct AboveRows;
    static bool boxRow(MeshCandidates::Group& group, const AboveRows* above, int row, double& lo, double& hi);
    static bool keptOut(MeshCandidates::Group& group, const AboveRows* above, std::span<const MeshQuery> queries);
};

}  // namespace engine
