/*
 * Builds the tower game's materials and templates in code and loads its level database. Initialize
 * makes the materials that the builders later share. Templates come two ways: TemplateNow builds
 * and caches those asked for directly, while the registrations tie the skin and the bursts to keys
 * that LoadTemplate resolves through the asset system. Callers of the database load wait in one
 * queue until the single load ends, and on success the ring types have their templates before the
 * first waiter runs.
 */
#include "game/tower/TowerContent.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/TemplateRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "framework/core/LsDebug.h"
#include "game/core/AddressableLoadManager.h"
#include "game/meta/SkinModelInfo.h"
#include "game/tower/LevelDatabase.h"
#include "game/tower/ModelHop.h"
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
    // Twelve segments sweep 30 degrees each and ten sweep 36, so a ring closes exactly. The count
    // must be above zero, as it is the divisor.
    const float sweep = 360.0f / static_cast<float>(segments);
    engine::RingSegmentDef def;
    def.innerRadius = TowerContent::RING_INNER_RADIUS;
    def.outerRadius = TowerContent::RING_OUTER_RADIUS;
    def.height = TowerContent::SEGMENT_HEIGHT;
    def.startDegrees = sweep * static_cast<float>(index);
    def.sweepDegrees = sweep;
    def.steps = 2;
    auto mesh = engine::Mesh::ringSegment(def, "RingSegment");
    // With twelve segments, index 0 runs from 0 to 30 degrees, so the middle is at 15. The radius
    // is (0.5 + 1.5) / 2 = 1, which puts the centre near (0.97, 0, -0.26).
    const float mid = (def.startDegrees + sweep * 0.5f) * kDeg;
    const float radius = (def.innerRadius + def.outerRadius) * 0.5f;
    // The same convention as the mesh's own arcs.
    centre = {radius * std::cos(mid), 0, -radius * std::sin(mid)};
    std::vector<engine::Vector3> vertices = mesh->vertices();
    // BuildRing places the part at this same centre, which cancels the shift: the wedge shows
    // where the ring needs it, but turns and moves about its own middle.
    for (auto& v : vertices) v = v - centre;
    // Moving the origin leaves normals, uv and triangles unchanged. They are copied before the
    // vertices are replaced and set again after, so they stay as built.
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
    // A loop repeats a one-second cycle at 30 particles a second. A one-shot has no steady rate
    // and lasts as long as one particle lives, so particles released at time 0 die as it ends.
    settings.duration = loop ? 1.0f : lifetime;
    settings.loop = loop;
    settings.startLifetime = lifetime;
    settings.rateOverTime = loop ? 30.0f : 0.0f;
    // Zero adds no burst: the loops live on their rate alone, and BuildDeath fills in its own list
    // afterwards.
    if (burst > 0) settings.bursts = {{0.0f, burst}};
    // The fullest case is BuildDeath, whose 30 + 15 + 15 = 60 particles are all alive between 0.4
    // and 0.6 seconds. A larger burst there would need a higher limit.
    settings.maxParticles = 64;
    system->setSettings(settings);
    system->setSharedMaterial(std::move(material));
    return system;
}

// The templates the game loads by key (the catalogue names them): the ball's skin model, its
// trail and combo effects, and the shatter and hit bursts.
const engine::TemplateRegistration s_Skin{TowerContent::DEFAULT_SKIN, [](engine::SceneObject& root) { TowerContent::BuildSkin(root); }};
const engine::TemplateRegistration s_Trail{TowerContent::DEFAULT_TRAIL,
                                           [](engine::SceneObject& root) { TowerContent::BuildBurst(root, 0, 0.3f, true); }};
const engine::TemplateRegistration s_Combo{TowerContent::DEFAULT_COMBO,
                                           [](engine::SceneObject& root) { TowerContent::BuildBurst(root, 0, 0.4f, true); }};
const engine::TemplateRegistration s_Shatter{TowerContent::RING_SHATTER,
                                             [](engine::SceneObject& root) { TowerContent::BuildBurst(root, 24, TowerContent::RING_SHATTER_LIFETIME, false); }};
const engine::TemplateRegistration s_Hit{TowerContent::HIT_PARTICLE,
                                         [](engine::SceneObject& root) { TowerContent::BuildBurst(root, 8, 0.3f, false); }};

}  // namespace

void TowerContent::Initialize() {
    projectData = std::make_shared<ProjectData>();
    // Empty but present from the start, so a holder can take the pointer before the load and see
    // the levels appear in the same object.
    levelDatabase = std::make_shared<LevelDatabase>();
    // Bright rings against dark obstacles: the player tells them apart at a glance.
    defaultPlatformMaterial = MakeMaterial("Platform", engine::Color::white());
    defaultInstancedPlatformMaterial = MakeMaterial("PlatformInstanced", engine::Color::white());
    obstaclePlatformMaterial = MakeMaterial("Obstacle", engine::Color(0.12f, 0.12f, 0.14f, 1));
    diamondPlatformMaterial = MakeMaterial("Diamond", engine::Color(0.35f, 0.9f, 1.0f, 1));
    eventKeyMaterial = MakeMaterial("EventKey", engine::Color(1.0f, 0.78f, 0.2f, 1));
    boostPlatformMaterial = MakeMaterial("Boost", engine::Color(1.0f, 0.85f, 0.2f, 1));
    ringShatterMaterial = MakeMaterial("RingShatter", engine::Color::white());
    pillarMaterial = MakeMaterial("Pillar", engine::Color(0.92f, 0.92f, 0.95f, 1));
    ballMaterial = MakeMaterial("Ball", engine::Color(1.0f, 0.35f, 0.45f, 1));
}

// -- The level database ---------------------------------------------------------------------------

void TowerContent::LoadLevelDatabase(std::function<void(bool)> done) {
    // A finished load answers before this call returns. Failure is final too: later calls get
    // false without a new attempt, unless UseLevelDatabase has supplied the levels.
    if (m_DatabaseState == State::Loaded || m_DatabaseState == State::Failed) {
        if (done) done(m_DatabaseState == State::Loaded);
        return;
    }
    // Queued before the Loading check, so a caller that comes mid-load shares the result: three
    // calls before the asset arrives make one request and three answers.
    if (done) m_DatabaseWaiters.push_back(std::move(done));
    if (m_DatabaseState == State::Loading) return;
    // Set before the request, so that a load completing inside the call is not overwritten with
    // Loading afterwards.
    m_DatabaseState = State::Loading;
    AddressableLoadManager::Instance().LoadDataAsset(LevelDatabase::ASSET_KEY, [](std::shared_ptr<const engine::DataAsset> asset) {
        TowerContent& content = Instance();
        if (asset) {
            // Into the object the scenes already hold.
            *content.levelDatabase = LevelDatabase::FromValue(asset->data);
            content.levelDatabase->Init();
            // The templates are stored on the database's own ring types, so this has to follow the
            // copy that brings those in.
            content.GiveRingTemplates();
            content.m_DatabaseState = State::Loaded;
        } else {
            Larkspan::LsDebug::LogError(TAG, "the level database did not load");
            content.m_DatabaseState = State::Failed;
        }
        // The database is taken in whole; the asset is not kept.
        AddressableLoadManager::Instance().ReleaseDataAsset(LevelDatabase::ASSET_KEY);
        // Moved out first, because a waiter may call LoadLevelDatabase again. The state is final
        // by now, so that call is answered at once and the list being walked does not change.
        auto waiters = std::move(content.m_DatabaseWaiters);
        content.m_DatabaseWaiters.clear();
        for (auto& waiter : waiters) waiter(content.m_DatabaseState == State::Loaded);
    });
}

void TowerContent::UseLevelDatabase(std::shared_ptr<LevelDatabase> database) {
    // Copied into the shared object, so existing holders see the new levels. Null, or the object
    // itself, skips the copy, and the present content is initialised again.
    if (database && database != levelDatabase) *levelDatabase = *database;
    levelDatabase->Init();
    GiveRingTemplates();
    m_DatabaseState = State::Loaded;
}

void TowerContent::GiveRingTemplates() {
    // A type whose key has no builder keeps the template it had. Types with the same key share one
    // template, since TemplateNow caches it.
    for (auto& type : levelDatabase->levelPlatformTypes)
        if (engine::SceneObject* ring = TemplateNow(type->ringTemplateKey)) type->ringTemplate = ring;
}

// -- Templates ------------------------------------------------------------------------------------------

void TowerContent::LoadTemplate(const std::string& key, std::function<void(engine::SceneObject*)> done) {
    auto handle = engine::Assets::loadTemplate(key);
    // One entry for each call, even for a key already loaded, so the entries under a key count its
    // open loads: two loads and one release leave TemplateReferences at 1.
    m_Loads.emplace(key, handle);
    // Attached after the entry is stored, so that `done` can call ReleaseTemplate even if the load
    // is already complete and the callback runs immediately.
    handle.onCompleted([key, done = std::move(done)](engine::AssetHandle<engine::Handle<engine::SceneObject>> loaded) {
        if (!loaded.succeeded()) Larkspan::LsDebug::LogError(TAG, "no template under the key " + key + ": " + loaded.error());
        // A failed load reaches `done` as well, and its entry stays in m_Loads, so it needs its
        // ReleaseTemplate like any other.
        if (done) done(loaded.result().get());
    });
}

void TowerContent::ReleaseTemplate(const std::string& key) {
    auto it = m_Loads.find(key);
    if (it == m_Loads.end()) {
        Larkspan::LsDebug::LogError(TAG, "a template released more often than loaded: " + key);
        return;
    }
    // It does not matter which of several entries is found, as each came from one load. The
    // release comes first because the erase destroys the handle.
    it->second.release();
    m_Loads.erase(it);
}

int TowerContent::TemplateReferences(const std::string& key) const { return static_cast<int>(m_Loads.count(key)); }

engine::SceneObject* TowerContent::TemplateNow(const std::string& key) {
    auto it = m_Templates.find(key);
    // An entry whose handle has gone empty does not count: the template is built again and
    // replaces it.
    if (it != m_Templates.end() && it->second) return it->second.get();
    engine::SceneObject* built = nullptr;
    if (key == "Ring12") built = BuildRing(key, 12);
    if (key == "Ring10") built = BuildRing(key, 10);
    if (key == CURRENCY_MODEL) built = BuildGem(key);
    if (key == EVENT_KEY_MODEL) built = BuildKey(key);
    // An unknown key leaves no entry behind and returns null.
    if (built) m_Templates[key] = built;
    return built;
}

engine::SceneObject* TowerContent::BuildRing(const std::string& key, int segments) {
    engine::SceneObject* root = engine::SceneObject::createTemplate(key);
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
        // Collision uses the same centred mesh as drawing, so a segment is hit exactly where it
        // shows.
        part->addComponent<engine::MeshCollider>()->setMesh(mesh);
        // Where a gem or key model shows: on top of the segment.
        engine::SceneObject* anchor = engine::SceneObject::create("Anchor", part);
        anchor->transform().setLocalPosition({0, SEGMENT_HEIGHT, 0});
        anchor->setActive(false);
        // Both lists grow in the same pass, so one index names a segment and its own anchor;
        // adding to only one would break that pairing.
        platform->platformParts.emplace_back(part);
        platform->collectableParts.emplace_back(anchor);
    }
    return root;
}

void TowerContent::BuildSkin(engine::SceneObject& root) {
    // The ball under the animated root, so that its bounce lifts it off the ring.
    engine::SceneObject* model = engine::SceneObject::create("Model", &root);
    model->addComponent<engine::MeshFilter>()->setMesh(engine::Mesh::sphere(BALL_RADIUS, 16, 12, "Ball"));
    model->addComponent<engine::MeshRenderer>()->setSharedMaterial(Instance().ballMaterial);
    root.addComponent<SkinModelInfo>()->ModelTransform = model;
    // Bouncing on its ring while released (touching down as each bounce ends), falling while pressed.
    auto controller = engine::AnimatorController::create("Ball");
    controller->addParameter("Down", engine::AnimatorParameterType::Bool);
    // The event at normalized time 1 of a 0.5-second loop falls at the end of each bounce, which
    // makes two landings a second at normal speed.
    controller->addState({.name = "Bounce", .length = 0.5f, .loop = true,
                          .events = {{.normalizedTime = 1, .function = SkinAnimationEventSender::HIT_GROUND_EVENT}}});
    controller->addStateScript("Bounce", std::make_unique<ModelHop>(ModelHop::BOUNCE_HEIGHT, true));
    controller->addState({.name = "Fall", .length = 0.2f, .loop = true});
    // The two transitions test opposite values of one bool, so Down alone decides the state. Its
    // name must match the parameter added above.
    controller->addTransition({.from = "Bounce", .to = "Fall", .conditions = {{"Down", engine::ConditionMode::If}}});
    controller->addTransition({.from = "Fall", .to = "Bounce", .conditions = {{"Down", engine::ConditionMode::IfNot}}});
    root.addComponent<engine::Animator>()->setController(controller);
    // The Bounce event names a method of this component, which gives the landing its receiver
    // beside the Animator.
    root.addComponent<SkinAnimationEventSender>();
}

void TowerContent::BuildBurst(engine::SceneObject& root, int burst, float lifetime, bool loop) {
    // The root's name picks the material, so it must be the template's key: RingShatter gets the
    // shatter material, and other names get the ball's.
    const bool shatter = root.name() == RING_SHATTER;
    AddBurst(&root, burst, lifetime, loop, shatter ? Instance().ringShatterMaterial : Instance().ballMaterial);
}

void TowerContent::BuildDeath(engine::SceneObject& root) {
    // Particles live 0.6 seconds and the last burst comes at 0.4, so the final ones die at 1.0,
    // just as DEATH_LIFETIME runs out.
    engine::ParticleSystem* system = AddBurst(&root, 0, DEATH_LIFETIME * 0.6f, false, Instance().ballMaterial);
    engine::ParticleSystem::Settings settings = system->settings();
    // AddBurst made the duration equal to the particle life; at 0.6 seconds it would not span the
    // whole effect.
    settings.duration = DEATH_LIFETIME;
    settings.startColor = Instance().ballMaterial->color();
    // Three bursts: the cloud thickens, then thins out as they die in turn.
    settings.bursts = {{0.0f, 30}, {DEATH_LIFETIME * 0.2f, 15}, {DEATH_LIFETIME * 0.4f, 15}};
    // The edits above were made on a copy, so they need handing back to the system.
    system->setSettings(settings);
}

// A gold bar with a bit: the key's shape in three boxes.
engine::SceneObject* TowerContent::BuildKey(const std::string& key) {
    engine::SceneObject* root = engine::SceneObject::createTemplate(key);
    // The boxes overlap slightly, so no gap shows: the bow ends at x = -0.09 where the shank
    // begins at -0.11, and the bit's top at y = -0.01 lies inside the shank, whose underside is at
    // -0.035.
    const struct {
        const char* name;
        engine::Vector3 size, at;
    } parts[] = {{"Bow", {0.22f, 0.22f, 0.06f}, {-0.2f, 0, 0}}, {"Shank", {0.36f, 0.07f, 0.06f}, {0.07f, 0, 0}},
                 {"Bit", {0.07f, 0.14f, 0.06f}, {0.2f, -0.08f, 0}}};
    for (const auto& part : parts) {
        engine::SceneObject* piece = engine::SceneObject::create(part.name, root);
        piece->transform().setLocalPosition(part.at);
        piece->addComponent<engine::MeshFilter>()->setMesh(engine::Mesh::box(part.size, part.name));
        piece->addComponent<engine::MeshRenderer>()->setSharedMaterial(eventKeyMaterial);
    }
    // What the ball's trigger touches where keys are collected by touch; above the segment, so
    // the ball's probe of the ring under it never meets it.
    root->setTag(Platform::COLLECTABLE_TAG);
    auto* touch = root->addComponent<engine::BoxCollider>();
    touch->setSize({0.3f, 0.25f, 0.3f});
    // One trigger on the root stands for all three pieces, which have no colliders; it reports a
    // touch without blocking the ball.
    touch->setTrigger(true);
    return root;
}

engine::SceneObject* TowerContent::BuildGem(const std::string& key) {
    engine::SceneObject* root = engine::SceneObject::createTemplate(key);
    // Only a mesh and a material: unlike the key, the gem has no tag or collider to be touched by.
    root->addComponent<engine::MeshFilter>()->setMesh(engine::Mesh::box({0.25f, 0.25f, 0.25f}, "Gem"));
    root->addComponent<engine::MeshRenderer>()->setSharedMaterial(diamondPlatformMaterial);
    return root;
}
