#include "game/tower/TowerContent.h"

#include "engine/anim/Animator.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "framework/core/LsDebug.h"
#include "game/core/AddressableLoadManager.h"
#include "game/tower/LevelDatabase.h"
#include "game/tower/Platform.h"
#include "game/tower/ProjectData.h"
#include "game/tower/SkinAnimationEventSender.h"

#include <cmath>

namespace {

constexpr float kDeg = 3.14159265358979f / 180.0f;

std::shared_ptr<engine::Material> MakeMaterial(const char* name, engine::Color color) {
    auto material = engine::Material::create(name);
    material->setColor(color);
    return material;
}

// A wedge centred on its own origin, and where that centre lies around the ring's axis, so a
// part's position says where it is and its pieces fly away from the tower when it breaks.
std::shared_ptr<engine::Mesh> SegmentMesh(int segments, int index, engine::Vector3& centre) {
    const float sweep = 360.0f / static_cast<float>(segments);
    engine::RingSegmentDef def;
    def.innerRadius = TowerContent::RING_INNER_RADIUS;
    def.outerRadius = TowerContent::RING_OUTER_RADIUS;
    def.height = TowerContent::SEGMENT_HEIGHT;
    def.startDegrees = sweep * static_cast<float>(index);
    def.sweepDegrees = sweep;
    def.steps = 2;
    auto mesh = engine::Mesh::ringSegment(def, "RingSegment");
    const float mid = (def.startDegrees + sweep * 0.5f) * kDeg;
    const float radius = (def.innerRadius + def.outerRadius) * 0.5f;
    // The same convention as the mesh's own arcs.
    centre = {radius * std::cos(mid), 0, -radius * std::sin(mid)};
    std::vector<engine::Vector3> vertices = mesh->vertices();
    for (auto& v : vertices) v = v - centre;
    std::vector<engine::Vector3> normals = mesh->normals();
    std::vector<engine::Vector2> uv = mesh->uv();
    std::vector<int> triangles = mesh->triangles();
    mesh->setVertices(std::move(vertices));
    mesh->setNormals(std::move(normals));
    mesh->setUv(std::move(uv));
    mesh->setTriangles(std::move(triangles));
    return mesh;
}

engine::ParticleSystem* AddBurst(engine::SceneObject* object, int burst, float lifetime, bool loop,
                                 std::shared_ptr<engine::Material> material) {
    auto* system = object->addComponent<engine::ParticleSystem>();
    engine::ParticleSystem::Settings settings;
    settings.duration = loop ? 1.0f : lifetime;
    settings.loop = loop;
    settings.startLifetime = lifetime;
    settings.rateOverTime = loop ? 30.0f : 0.0f;
    if (burst > 0) settings.bursts = {{0.0f, burst}};
    settings.maxParticles = 64;
    system->setSettings(settings);
    system->setSharedMaterial(std::move(material));
    return system;
}

}  // namespace

void TowerContent::Initialize() {
    projectData = std::make_shared<ProjectData>();
    levelDatabase = std::make_shared<LevelDatabase>();
    // Bright rings against dark obstacles: the player tells them apart at a glance.
    defaultPlatformMaterial = MakeMaterial("Platform", engine::Color::white());
    defaultInstancedPlatformMaterial = MakeMaterial("PlatformInstanced", engine::Color::white());
    obstaclePlatformMaterial = MakeMaterial("Obstacle", engine::Color(0.12f, 0.12f, 0.14f, 1));
    diamondPlatformMaterial = MakeMaterial("Diamond", engine::Color(0.35f, 0.9f, 1.0f, 1));
    boostPlatformMaterial = MakeMaterial("Boost", engine::Color(1.0f, 0.85f, 0.2f, 1));
    ringShatterMaterial = MakeMaterial("RingShatter", engine::Color::white());
    pillarMaterial = MakeMaterial("Pillar", engine::Color(0.92f, 0.92f, 0.95f, 1));
    ballMaterial = MakeMaterial("Ball", engine::Color(1.0f, 0.35f, 0.45f, 1));
}

// -- The level database ---------------------------------------------------------------------------

void TowerContent::LoadLevelDatabase(std::function<void(bool)> done) {
    if (m_DatabaseState == State::Loaded || m_DatabaseState == State::Failed) {
        if (done) done(m_DatabaseState == State::Loaded);
        return;
    }
    if (done) m_DatabaseWaiters.push_back(std::move(done));
    if (m_DatabaseState == State::Loading) return;
    m_DatabaseState = State::Loading;
    AddressableLoadManager::Instance().LoadDataAsset(LevelDatabase::ASSET_KEY, [](std::shared_ptr<const engine::DataAsset> asset) {
        TowerContent& content = Instance();
        if (asset) {
            // Into the object the scenes already hold.
            *content.levelDatabase = LevelDatabase::FromValue(asset->data);
            content.levelDatabase->Init();
            content.GiveRingTemplates();
            content.m_DatabaseState = State::Loaded;
        } else {
            Larkspan::LsDebug::LogError(TAG, "the level database did not load");
            content.m_DatabaseState = State::Failed;
        }
        // The database is taken in whole; the asset is not kept.
        AddressableLoadManager::Instance().ReleaseDataAsset(LevelDatabase::ASSET_KEY);
        auto waiters = std::move(content.m_DatabaseWaiters);
        content.m_DatabaseWaiters.clear();
        for (auto& waiter : waiters) waiter(content.m_DatabaseState == State::Loaded);
    });
}

void TowerContent::UseLevelDatabase(std::shared_ptr<LevelDatabase> database) {
    *levelDatabase = std::move(*database);
    levelDatabase->Init();
    GiveRingTemplates();
    m_DatabaseState = State::Loaded;
}

void TowerContent::GiveRingTemplates() {
    for (auto& type : levelDatabase->levelPlatformTypes)
        if (engine::SceneObject* ring = TemplateNow(type->ringTemplateKey)) type->ringTemplate = ring;
}

// -- Templates ------------------------------------------------------------------------------------------

void TowerContent::LoadTemplate(const std::string& key, std::function<void(engine::SceneObject*)> done) {
    ++m_References[key];
    // Content loads complete on a later frame, as the asset system's do.
    engine::MainThreadQueue::post([key, done = std::move(done)] {
        engine::SceneObject* loaded = Instance().TemplateNow(key);
        if (!loaded) Larkspan::LsDebug::LogError(TAG, "no template under the key " + key);
        if (done) done(loaded);
    });
}

void TowerContent::ReleaseTemplate(const std::string& key) {
    auto it = m_References.find(key);
    if (it == m_References.end() || it->second <= 0) {
        Larkspan::LsDebug::LogError(TAG, "a template released more often than loaded: " + key);
        return;
    }
    --it->second;
}

int TowerContent::TemplateReferences(const std::string& key) const {
    auto it = m_References.find(key);
    return it == m_References.end() ? 0 : it->second;
}

engine::SceneObject* TowerContent::TemplateNow(const std::string& key) {
    auto it = m_Templates.find(key);
    if (it != m_Templates.end() && it->second) return it->second.get();
    engine::SceneObject* built = Build(key);
    if (built) m_Templates[key] = built;
    return built;
}

engine::SceneObject* TowerContent::Build(const std::string& key) {
    if (key == "Ring12") return BuildRing(key, 12);
    if (key == "Ring10") return BuildRing(key, 10);
    if (key == DEFAULT_SKIN) return BuildSkin(key);
    if (key == DEFAULT_TRAIL) return BuildBurst(key, 0, 0.3f, true);
    if (key == DEFAULT_COMBO) return BuildBurst(key, 0, 0.4f, true);
    if (key == RING_SHATTER) return BuildBurst(key, 24, 0.6f, false);
    if (key == HIT_PARTICLE) return BuildBurst(key, 8, 0.3f, false);
    if (key == CURRENCY_MODEL) return BuildGem(key);
    return nullptr;
}

engine::SceneObject* TowerContent::NewTemplateRoot(const std::string& key) {
    // Inactive and kept through scene loads: its components wake only in the copies.
    engine::SceneObject* root = engine::SceneObject::create(key);
    root->setActive(false);
    engine::Object::dontDestroyOnLoad(root);
    return root;
}

engine::SceneObject* TowerContent::BuildRing(const std::string& key, int segments) {
    engine::SceneObject* root = NewTemplateRoot(key);
    root->transform().setLocalScale(Platform::DEFAULT_SCALE);
    auto* platform = root->addComponent<Platform>();
    for (int i = 0; i < segments; ++i) {
        engine::Vector3 centre;
        auto mesh = SegmentMesh(segments, i, centre);
        engine::SceneObject* part = engine::SceneObject::create("Part" + std::to_string(i), root);
        part->transform().setLocalPosition(centre);
        part->setTag(Platform::NORMAL_TAG);
        part->addComponent<engine::MeshFilter>()->setMesh(mesh);
        part->addComponent<engine::MeshRenderer>()->setSharedMaterial(defaultPlatformMaterial);
        part->addComponent<engine::MeshCollider>()->setMesh(mesh);
        // Where a gem or key model shows: on top of the segment.
        engine::SceneObject* anchor = engine::SceneObject::create("Anchor", part);
        anchor->transform().setLocalPosition({0, SEGMENT_HEIGHT, 0});
        anchor->setActive(false);
        platform->platformParts.emplace_back(part);
        platform->collectableParts.emplace_back(anchor);
    }
    return root;
}

engine::SceneObject* TowerContent::BuildSkin(const std::string& key) {
    engine::SceneObject* root = NewTemplateRoot(key);
    root->addComponent<engine::MeshFilter>()->setMesh(engine::Mesh::sphere(BALL_RADIUS, 16, 12, "Ball"));
    root->addComponent<engine::MeshRenderer>()->setSharedMaterial(ballMaterial);
    // Bouncing on its ring while released (touching down once a bounce), falling while pressed.
    auto controller = engine::AnimatorController::create("Ball");
    controller->addParameter("Down", engine::AnimatorParameterType::Bool);
    controller->addState({.name = "Bounce", .length = 0.5f, .loop = true,
                          .events = {{.normalizedTime = 0.5f, .function = SkinAnimationEventSender::HIT_GROUND_EVENT}}});
    controller->addState({.name = "Fall", .length = 0.2f, .loop = true});
    controller->addTransition({.from = "Bounce", .to = "Fall", .conditions = {{"Down", engine::ConditionMode::If}}});
    controller->addTransition({.from = "Fall", .to = "Bounce", .conditions = {{"Down", engine::ConditionMode::IfNot}}});
    root->addComponent<engine::Animator>()->setController(controller);
    root->addComponent<SkinAnimationEventSender>();
    return root;
}

engine::SceneObject* TowerContent::BuildBurst(const std::string& key, int burst, float lifetime, bool loop) {
    engine::SceneObject* root = NewTemplateRoot(key);
    AddBurst(root, burst, lifetime, loop, key == RING_SHATTER ? ringShatterMaterial : ballMaterial);
    return root;
}

engine::SceneObject* TowerContent::BuildGem(const std::string& key) {
    engine::SceneObject* root = NewTemplateRoot(key);
    root->addComponent<engine::MeshFilter>()->setMesh(engine::Mesh::box({0.25f, 0.25f, 0.25f}, "Gem"));
    root->addComponent<engine::MeshRenderer>()->setSharedMaterial(diamondPlatformMaterial);
    return root;
}
