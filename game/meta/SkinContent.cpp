/*
 * Generates a fixed list of skins from a seed and turns it into everything the game needs of them.
 * Generate makes the Skin values and Shipped keeps one list of them. ListFileText,
 * CustomizationRows, CatalogueEntries and LocalizationText write a list out as data text, while
 * Icon and BuildModel look a skin up in Shipped by its name key and draw its picture or assemble
 * its model. Names are thus the link between the written data and the built objects, and both
 * depend on the generator giving the same list again.
 */
#include "game/meta/SkinContent.h"

#include "engine/anim/Animator.h"
#include "engine/assets/TemplateRegistry.h"
#include "engine/core/HtmlColor.h"
#include "engine/core/SceneObject.h"
#include "engine/csv/Csv.h"
#include "engine/json/Json.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"
#include "engine/value/Value.h"
#include "game/meta/SkinModelInfo.h"
#include "game/meta/StateMachineBehaviour/CharacterIdleBehaviour.h"
#include "game/meta/StateMachineBehaviour/ItemIdleBehaviour.h"
#include "game/tower/ModelHop.h"
#include "game/tower/SkinAnimationEventSender.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

namespace {

// Ties the builder key to BuildModel during static initialisation; RegisterModelBuilder makes the
// same pairing on request.
const engine::TemplateRegistration s_Model{SkinContent::MODEL_BUILDER, SkinContent::BuildModel};

// A generator of our own: the standard distributions differ between libraries, and the shipped
// files must come out the same everywhere.
class Draw {
public:
    // Zero is the one state the shifts below cannot leave, so a zero seed is replaced by a
    // non-zero constant.
    explicit Draw(std::uint32_t seed) : m_State(seed ? seed : 0x9E3779B9u) {}
    // One xorshift step on 32 bits. From state 1 the first shift gives 8193, the second changes
    // nothing, and the third gives 270369, which is both the result and the next state.
    std::uint32_t next() {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return m_State;
    }
    // [0, n)
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    // [0, 1], in 1/1000 steps so the colours print the same.
    float unit() { return static_cast<float>(below(1001)) / 1000.0f; }

private:
    std::uint32_t m_State;
};

// Generate makes one skin from each row and copies the row's fields into it. The row's position
// decides the skin's id, so inserting a row in the middle renumbers the skins after it.
struct Plan {
    UnlockRequirement requirement;
    int value;
    int price;
    SkinRarity rarity;
};

// Every unlock kind the rules know, the level road first; prices grow with rarity.
const Plan kPlans[] = {
    {UnlockRequirement::LevelCount, 3, 0, SkinRarity::Common},
    {UnlockRequirement::LevelCount, 6, 0, SkinRarity::Common},
    {UnlockRequirement::Price, 0, 300, SkinRarity::Common},
    {UnlockRequirement::AdsCount, 3, 0, SkinRarity::Common},
    {UnlockRequirement::Price, 0, 600, SkinRarity::Rare},
    {UnlockRequirement::LevelCount, 10, 0, SkinRarity::Rare},
    {UnlockRequirement::DailyLevelCount, 5, 0, SkinRarity::Rare},
    {UnlockRequirement::Price, 0, 1200, SkinRarity::Epic},
    {UnlockRequirement::ConsecutiveDays, 3, 0, SkinRarity::Epic},
    {UnlockRequirement::Score, 500, 0, SkinRarity::Epic},
    {UnlockRequirement::Price, 0, 2000, SkinRarity::Legendary},
};

// Twelve beginnings and twelve endings give 144 different names. Generate redraws until a name is
// unused, so there must be more combinations than plans or its loop would not end.
const char* const kFirst[] = {"Co", "Zin", "Mar", "Tal", "Ve", "Nor", "Pip", "Lu", "Qua", "Ris", "Bo", "Fen"};
const char* const kLast[] = {"met", "go", "ble", "ra", "zo", "dle", "nix", "ly", "rk", "sa", "mo", "ter"};

// The cast relies on both enums using the same numbers for their kinds, with ConsecutiveDays as
// the exception. A new kind whose numbers differ needs its own case.
UnlockRequirementLocalizationKey DescriptionOf(UnlockRequirement kind) {
    switch (kind) {
        case UnlockRequirement::ConsecutiveDays: return UnlockRequirementLocalizationKey::DaysRequirement;
        default: return static_cast<UnlockRequirementLocalizationKey>(static_cast<int>(kind));
    }
}

std::string Html(engine::Color c) { return "#" + engine::htmlColorString(c, false); }

std::shared_ptr<engine::Material> Paint(const std::string& name, engine::Color color) {
    auto material = engine::Material::create(name);
    material->setColor(color);
    return material;
}

engine::SceneObject* Part(const std::string& name, engine::SceneObject* parent, std::shared_ptr<engine::Mesh> mesh,
                          std::shared_ptr<engine::Material> material, engine::Vector3 at) {
    engine::SceneObject* part = engine::SceneObject::create(name, parent);
    part->transform().setLocalPosition(at);
    part->addComponent<engine::MeshFilter>()->setMesh(std::move(mesh));
    part->addComponent<engine::MeshRenderer>()->setSharedMaterial(std::move(material));
    return part;
}

// The ball's radius in the tower, which every skin keeps so the game plays the same.
constexpr float kRadius = 0.15f;

// The body mesh goes on the model itself and the decorations become its children, so they follow
// the model's moves and turns. One body and one accent material are shared by all pieces of the
// skin.
void Dress(engine::SceneObject& model, const SkinContent::Skin& skin) {
    auto body = Paint(skin.nameKey + "_Body", skin.body);
    auto accent = Paint(skin.nameKey + "_Accent", skin.accent);
    // The body is what the ball is, whatever its shape; what reads the picture looks for "Ball".
    constexpr const char* kBody = "Ball";
    constexpr float kPi = 3.14159265f;
    switch (skin.shape) {
        case SkinContent::Shape::Ball:
            model.addComponent<engine::MeshFilter>()->setMesh(engine::Mesh::sphere(kRadius, 16, 12, kBody));
            model.addComponent<engine::MeshRenderer>()->setSharedMaterial(body);
            for (int i = 0; i < skin.parts; ++i) {
                // Spreads the stripes evenly inside the middle half of the ball. Three stripes
                // give the fractions 0.25, 0.5 and 0.75, so y is -0.0375, 0 and 0.0375.
                float y = kRadius * (-0.5f + static_cast<float>(i + 1) / static_cast<float>(skin.parts + 1));
                // The ball's cross-section at that height, widened by 2% so the stripe stands out
                // of the surface. At y = 0 that is 0.153 against the ball's 0.15. As y stays
                // within half the radius, the root's argument is positive.
                float r = std::sqrt(kRadius * kRadius - y * y) * 1.02f;
                Part("Stripe" + std::to_string(i), &model, engine::Mesh::cylinder(r, 0.02f, 16), accent, {0, y, 0});
            }
            break;
        case SkinContent::Shape::Gem:
            model.addComponent<engine::MeshFilter>()->setMesh(engine::Mesh::box({kRadius * 1.5f, kRadius * 1.5f, kRadius * 1.5f}, kBody));
            model.addComponent<engine::MeshRenderer>()->setSharedMaterial(body);
            // Turns the whole model, so the spikes placed below in its local space are tilted
            // along with the cube.
            model.transform().setLocalEulerAngles({45, 0, 45});
            for (int i = 0; i < skin.parts; ++i) {
                // Equal steps round a full circle: four parts sit at 0, 90, 180 and 270 degrees.
                // With no parts the loop is skipped, so the division by zero does not arise.
                float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(skin.parts);
                Part("Spike" + std::to_string(i), &model, engine::Mesh::box({0.04f, 0.04f, 0.04f}), accent,
                     {std::cos(a) * kRadius, std::sin(a) * kRadius, 0});
            }
            break;
        case SkinContent::Shape::Planet:
            // The body shrinks to 0.12 to leave room for the ring at 0.195 and the moons circling
            // at 0.18.
            model.addComponent<engine::MeshFilter>()->setMesh(engine::Mesh::sphere(kRadius * 0.8f, 16, 12, kBody));
            model.addComponent<engine::MeshRenderer>()->setSharedMaterial(body);
            Part("Ring", &model, engine::Mesh::cylinder(kRadius * 1.3f, 0.01f, 24), accent, {0, 0, 0});
            for (int i = 0; i < skin.parts; ++i) {
                float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(skin.parts);
                Part("Moon" + std::to_string(i), &model, engine::Mesh::sphere(0.025f, 8, 6), accent,
                     {std::cos(a) * kRadius * 1.2f, 0.05f, std::sin(a) * kRadius * 1.2f});
            }
            break;
        case SkinContent::Shape::Critter:
            model.addComponent<engine::MeshFilter>()->setMesh(engine::Mesh::sphere(kRadius, 16, 12, kBody));
            model.addComponent<engine::MeshRenderer>()->setSharedMaterial(body);
            Part("EarLeft", &model, engine::Mesh::sphere(kRadius * 0.35f, 8, 6), body, {-kRadius * 0.6f, kRadius * 0.85f, 0});
            Part("EarRight", &model, engine::Mesh::sphere(kRadius * 0.35f, 8, 6), body, {kRadius * 0.6f, kRadius * 0.85f, 0});
            // The face looks along -z. Each eye's centre lies about 0.986 radii from the middle,
            // just under the surface, so roughly half of it shows. This shape makes no use of
            // skin.parts.
            Part("EyeLeft", &model, engine::Mesh::sphere(kRadius * 0.15f, 8, 6), accent, {-kRadius * 0.35f, kRadius * 0.2f, -kRadius * 0.9f});
            Part("EyeRight", &model, engine::Mesh::sphere(kRadius * 0.15f, 8, 6), accent, {kRadius * 0.35f, kRadius * 0.2f, -kRadius * 0.9f});
            break;
    }
}

// Builds the state machine that two bools steer: Down switches between Bounce and Fall, and
// Preview leads from either of them to Idle. State and parameter names are plain strings, so a
// renamed one has to be changed in each transition and script that uses it.
std::shared_ptr<engine::AnimatorController> Motion(const SkinContent::Skin& skin) {
    auto controller = engine::AnimatorController::create(skin.nameKey);
    controller->addParameter("Down", engine::AnimatorParameterType::Bool);
    controller->addParameter("Preview", engine::AnimatorParameterType::Bool);
    // On the ball: bouncing while released, touching down as each bounce ends (where the ball's hit
    // burst plays), falling while pressed.
    controller->addState({.name = "Bounce", .length = 0.5f, .loop = true,
                          .events = {{.normalizedTime = 1, .function = SkinAnimationEventSender::HIT_GROUND_EVENT}}});
    controller->addStateScript("Bounce", std::make_unique<ModelHop>(ModelHop::BOUNCE_HEIGHT, true));
    controller->addState({.name = "Fall", .length = 0.2f, .loop = true});
    controller->addTransition({.from = "Bounce", .to = "Fall", .conditions = {{"Down", engine::ConditionMode::If}}});
    controller->addTransition({.from = "Fall", .to = "Bounce", .conditions = {{"Down", engine::ConditionMode::IfNot}}});
    // On the preview stage: idling, with a jump now and then for items.
    controller->addState({.name = "Idle", .length = 1, .loop = true});
    for (const char* from : {"Bounce", "Fall"})
        controller->addTransition({.from = from, .to = "Idle", .conditions = {{"Preview", engine::ConditionMode::If}}, .duration = 0.1f});
    // Idle leaves only towards Bounce when Preview is cleared; if Down is set at that moment,
    // Bounce then passes on to Fall.
    controller->addTransition({.from = "Idle", .to = "Bounce", .conditions = {{"Preview", engine::ConditionMode::IfNot}}});
    if (skin.shape == SkinContent::Shape::Critter) {
        controller->addStateScript("Idle", std::make_unique<CharacterIdleBehaviour>());
    } else {
        auto idle = std::make_unique<ItemIdleBehaviour>();
        // Each further jump lasts 0.1 s longer, and its hop is a quarter of its length: 0.4 s
        // gives 0.1, 0.5 s gives 0.125.
        float length = 0.4f;
        for (const std::string& jump : idle->idleNames) {
            controller->addState({.name = jump, .length = length});
            // Longer jumps go higher.
            controller->addStateScript(jump, std::make_unique<ModelHop>(length * 0.25f, false));
            // The only way out of a jump is its end, so clearing Preview in mid-jump takes effect
            // after the return to Idle.
            controller->addTransition({.from = jump, .to = "Idle", .hasExitTime = true, .exitTime = 1, .duration = 0.1f});
            length += 0.1f;
        }
        // Attached last because the move empties the pointer, and the loop above still reads its
        // idleNames.
        controller->addStateScript("Idle", std::move(idle));
    }
    controller->setDefaultState("Bounce");
    return controller;
}

}  // namespace

// All random values come from one generator in sequence. Adding, dropping or moving a draw
// therefore changes the skins that follow even with the same seed, and with them the names that
// data already written refers to.
std::vector<SkinContent::Skin> SkinContent::Generate(const Settings& settings) {
    Draw draw(settings.seed);
    std::vector<Skin> skins;
    // The default skin goes first and takes nothing from the generator but the place at index 0,
    // so the ids of the generated skins start at 1.
    Skin ball;
    ball.nameKey = DEFAULT_SKIN;
    // The tower game's own ball colour, for its icon.
    ball.body = engine::Color(1.0f, 0.35f, 0.45f, 1);
    skins.push_back(ball);
    std::set<std::string> names;
    int levelOrder = 0;
    // Eleven plans give a step of about 0.091, so the hues go once round the wheel from a random
    // start.
    const float hueStep = 1.0f / static_cast<float>(std::size(kPlans));
    float hue = draw.unit();
    for (const Plan& plan : kPlans) {
        Skin skin;
        skin.id = static_cast<int>(skins.size());
        std::string name;
        // The set's insert reports false for a name already used, which causes another draw.
        do {
            name = std::string(kFirst[draw.below(static_cast<int>(std::size(kFirst)))]) +
                   kLast[draw.below(static_cast<int>(std::size(kLast)))];
        } while (!names.insert(name).second);
        skin.nameKey = KEY_PREFIX + name;
        // The cast needs the four shapes to have the values 0 to 3; a fifth shape would not be
        // drawn until this bound is raised.
        skin.shape = static_cast<Shape>(draw.below(4));
        // Hues spread round the wheel so neighbours in the store differ.
        hue = std::fmod(hue + hueStep, 1.0f);
        float saturation = 0.55f + 0.4f * draw.unit();
        skin.body = engine::Color::hsvToRgb(hue, saturation, 0.9f, false);
        // Half a turn from the body's hue, so the accent contrasts with it: 0.2 becomes 0.7, and
        // 0.7 becomes 0.2.
        skin.accent = engine::Color::hsvToRgb(std::fmod(hue + 0.5f, 1.0f), 0.3f + 0.5f * draw.unit(), 1.0f, false);
        // Gives 2 to 5 decorations.
        skin.parts = 2 + draw.below(4);
        skin.requirement = plan.requirement;
        skin.requirementValue = plan.value;
        skin.price = plan.price;
        skin.rarity = plan.rarity;
        // Numbers the level skins among themselves, 1 to 3 for the plans at levels 3, 6 and 10.
        // Skins with other requirements keep the field's default.
        if (plan.requirement == UnlockRequirement::LevelCount) skin.unlockOrder = ++levelOrder;
        skins.push_back(skin);
    }
    return skins;
}

// Made on the first call and kept until the program ends, so the pointers Icon and BuildModel take
// into the list stay valid.
const std::vector<SkinContent::Skin>& SkinContent::Shipped() {
    static const std::vector<Skin> shipped = Generate();
    return shipped;
}

// The outer braces are written by hand so that each record takes one line, with a comma after all
// but the last. An empty list still gives a complete document with an empty array.
std::string SkinContent::ListFileText(const std::vector<Skin>& skins) {
    std::string text = "{\n  \"progressions\": [\n";
    for (std::size_t i = 0; i < skins.size(); ++i) {
        const Skin& s = skins[i];
        engine::Value record = engine::Value::map({
            {"Id", engine::Value(s.id)},
            {"NameKey", engine::Value(s.nameKey)},
            {"DescriptionKey", engine::Value(engine::enumText(DescriptionOf(s.requirement)))},
            {"Icon", engine::Value(Html(s.body))},
            {"isHumanoidCharacter", engine::Value(s.shape == Shape::Critter)},
            {"StrikeEffectKey", engine::Value(std::string(DEFAULT_TRAIL))},
            {"ComboEffectKey", engine::Value(std::string(DEFAULT_COMBO))},
        });
        text += "    " + engine::Json::write(record).value() + (i + 1 < skins.size() ? ",\n" : "\n");
    }
    return text + "  ]\n}\n";
}

// Each row is a string of field=value pairs ending in a semicolon. The first price plan, as id 3,
// gets RequirementType=Price, RequirementValue=0 and Price=300. IsRemote=False is the field
// RemoteSkinAssetDownloader tests first, and it keeps these skins out of its loads.
std::vector<std::string> SkinContent::CustomizationRows(const std::vector<Skin>& skins) {
    std::vector<std::string> rows;
    for (const Skin& s : skins) {
        rows.push_back("pk_id=" + std::to_string(s.id) + ";RequirementType=" + engine::enumText(s.requirement) +
                       ";RequirementValue=" + std::to_string(s.requirementValue) + ";Price=" + std::to_string(s.price) +
                       ";Rarity=" + std::to_string(static_cast<int>(s.rarity)) + ";Enable=1;UnlockOrder=" +
                       std::to_string(s.unlockOrder) + ";SortOrder=" + std::to_string(s.id) + ";IsRemote=False;");
    }
    return rows;
}

std::string SkinContent::CatalogueEntries(const std::vector<Skin>& skins) {
    std::string text;
    for (const Skin& s : skins) {
        if (s.nameKey == DEFAULT_SKIN) continue;
        // The comma depends on text already written and not on the index: the default skin is
        // skipped, and an index test would leave a comma in front of the first entry. The result
        // has no enclosing braces, so it has to be placed inside an object.
        if (!text.empty()) text += ",\n";
        text += "    \"" + s.nameKey + "\": {\"kind\": \"template\", \"builder\": \"" + MODEL_BUILDER + "\"}";
    }
    return text;
}

std::string SkinContent::DisplayName(const Skin& skin) {
    const std::string prefix = KEY_PREFIX;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The prefix followed by "Comet" gives "Comet"; a key without the prefix is returned whole.
    return skin.nameKey.rfind(prefix, 0) == 0 ? skin.nameKey.substr(prefix.size()) : skin.nameKey;
}

// Puts fresh skin rows into an existing table. Old rows whose key starts with KEY_PREFIX are
// dropped, the new block takes the place of the first of them, and the other rows keep their order
// and text.
std::string SkinContent::LocalizationText(const std::vector<Skin>& skins, const std::string& table) {
    std::vector<engine::CsvRow> rows = engine::readCsv(table);
    // Ensures that row 0 is a header, which the column count and the insertion at the end both
    // rely on. A table without one keeps its first row as data.
    if (rows.empty() || rows.front().empty() || rows.front().front() != "Key") rows.insert(rows.begin(), {"Key", "English"});
    // The columns after the key, at least one. A header of Key, English and French gives 2, so
    // each skin row holds its key and the same display name twice.
    const std::size_t languages = std::max<std::size_t>(rows.front().size(), 2) - 1;
    std::vector<engine::CsvRow> named;
    for (const Skin& skin : skins) {
        engine::CsvRow row{skin.nameKey};
        row.resize(languages + 1, DisplayName(skin));
        named.push_back(std::move(row));
    }
    std::vector<engine::CsvRow> out;
    bool placed = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row 0 is exempt, so the header is kept and out has at least one row by the time the loop
        // ends.
        const bool skinRow = i > 0 && !rows[i].empty() && rows[i].front().rfind(KEY_PREFIX, 0) == 0;
        if (!skinRow) {
            out.push_back(std::move(rows[i]));
            continue;
        }
        if (!placed) out.insert(out.end(), named.begin(), named.end());
        placed = true;
    }
    // With no old skin rows to replace, the block goes right behind the header.
    if (!placed) out.insert(out.begin() + 1, named.begin(), named.end());
    std::string text;
    for (const engine::CsvRow& row : out) text += engine::writeCsvRow(row) + "\n";
    return text;
}

namespace {

// A picture drawn front-on, the model's units scaled to pixels, +y up: shaded round and flat
// shapes painted over one another, back first.
class IconCanvas {
public:
    // Starts fully transparent, so pixels no shape covers stay see-through in the icon.
    explicit IconCanvas(int size) : m_Size(size), m_Pixels(static_cast<std::size_t>(size) * size, engine::Color(0, 0, 0, 0)) {}

    // A sphere lit from the upper left and the front, with a highlight.
    void sphere(engine::Vector2 centre, float radius, engine::Color colour) {
        forEach(centre, radius, [&](float nx, float ny) {
            // On a unit sphere the third part of the normal follows from the other two. The clamp
            // keeps a rounding error at the rim from giving the root a negative argument.
            const float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
            return Lit(colour, nx, ny, nz);
        });
    }
    // A flat face of one brightness (a gem's facet, a ring).
    void fill(const std::function<bool(float x, float y)>& inside, engine::Color colour) {
        // Tests the centre of each pixel on the canvas, so the cost of a call depends on the
        // canvas size and not on the shape's.
        for (int py = 0; py < m_Size; ++py)
            for (int px = 0; px < m_Size; ++px) {
                const engine::Vector2 p = ToModel(px, py);
                if (inside(p.x, p.y)) Blend(px, py, colour);
            }
    }

    std::shared_ptr<const engine::Sprite> sprite(const std::string& name) const {
        auto texture = engine::Texture::create(m_Size, m_Size, name);
        std::vector<engine::Color32> pixels;
        pixels.reserve(m_Pixels.size());
        for (const engine::Color& c : m_Pixels) pixels.push_back(engine::Color32::from(c));
        texture->setPixels32(pixels);
        texture->setWrapMode(engine::TextureWrapMode::Clamp);
        texture->apply();
        return engine::Sprite::fromTexture(name, texture);
    }

    // Expects a normal of about unit length. A surface facing the viewer gets a diffuse share of
    // 0.66 and so about 81% of its colour; one turned from the light keeps 35%. The sum can pass
    // 1, hence the clamps. The result is opaque whatever alpha came in.
    static engine::Color Lit(engine::Color colour, float nx, float ny, float nz) {
        const float lx = -0.45f, ly = 0.6f, lz = 0.66f;
        const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
        // The highlight where the light's mirror meets the eye (along +z).
        const float mirror = std::max(0.0f, 2 * diffuse * nz - lz);
        const float shine = 0.35f * std::pow(mirror, 24.0f);
        const float k = 0.35f + 0.7f * diffuse;
        return {std::min(1.0f, colour.r * k + shine), std::min(1.0f, colour.g * k + shine), std::min(1.0f, colour.b * k + shine), 1};
    }

private:
    // Model units: the picture spans 2 * kHalf across its middle.
    static constexpr float kHalf = 0.2f;
    // Samples at the pixel's centre, which keeps the picture symmetric. On a canvas of 100, pixel
    // 0 maps to -0.198 and pixel 99 to 0.198. Row 0 is the lowest, since y grows upwards.
    engine::Vector2 ToModel(int px, int py) const {
        const float scale = 2 * kHalf / static_cast<float>(m_Size);
        return {(static_cast<float>(px) + 0.5f) * scale - kHalf, (static_cast<float>(py) + 0.5f) * scale - kHalf};
    }
    // Gives the shader the offset from the centre in radii, so it sees values in the unit disc
    // whatever the shape's size. The radius must not be 0.
    template <class Shade>
    void forEach(engine::Vector2 centre, float radius, Shade shade) {
        for (int py = 0; py < m_Size; ++py)
            for (int px = 0; px < m_Size; ++px) {
                const engine::Vector2 p = ToModel(px, py);
                const float nx = (p.x - centre.x) / radius, ny = (p.y - centre.y) / radius;
                if (nx * nx + ny * ny <= 1) Blend(px, py, shade(nx, ny));
            }
    }
    // Replaces the pixel outright instead of mixing, so the shape drawn last is the one seen and
    // the order of calls stands for depth.
    void Blend(int px, int py, engine::Color c) { m_Pixels[static_cast<std::size_t>(py) * m_Size + px] = c; }

    int m_Size;
    std::vector<engine::Color> m_Pixels;
};

// Repeats in two dimensions the shapes and spacing that Dress builds as meshes. A change to one
// has to be made in the other too, or the icon no longer resembles the model.
void DrawIcon(IconCanvas& icon, const SkinContent::Skin& skin) {
    constexpr float kPi = 3.14159265f;
    const engine::Color body = skin.body, accent = skin.accent;
    switch (skin.shape) {
        case SkinContent::Shape::Ball:
            icon.sphere({0, 0}, kRadius, body);
            // The stripes round the ball, seen edge-on: bands across it, shaded as the ball is.
            for (int i = 0; i < skin.parts; ++i) {
                const float y = kRadius * (-0.5f + static_cast<float>(i + 1) / static_cast<float>(skin.parts + 1));
                // The bound of 1.04 on the squared radius lets a band reach about 1.02 radii, the
                // same slight overhang Dress gives the stripes.
                icon.fill([&](float x, float py) { return std::fabs(py - y) < 0.012f && x * x + py * py < kRadius * kRadius * 1.04f; },
                          IconCanvas::Lit(accent, 0, y / kRadius, std::sqrt(std::max(0.0f, 1 - y * y / (kRadius * kRadius)))));
            }
            break;
        case SkinContent::Shape::Gem: {
            // A cube stood on its corner: a diamond of four facets, lit from the upper left.
            const float r = kRadius * 1.2f;
            // The order must match the index split below: upper left, upper right, lower left,
            // lower right. The light makes them differ: the first is multiplied by about 1.04, the
            // second by 0.73, the third by 0.62 and the last by 0.35.
            const engine::Color faces[4] = {IconCanvas::Lit(body, -0.5f, 0.5f, 0.7f), IconCanvas::Lit(body, 0.5f, 0.5f, 0.7f),
                                            IconCanvas::Lit(body, -0.5f, -0.5f, 0.7f), IconCanvas::Lit(body, 0.5f, -0.5f, 0.7f)};
            for (int f = 0; f < 4; ++f) {
                const bool right = f % 2 == 1, lower = f >= 2;
                // Comparing each sign with a flag assigns a point on an axis to exactly one facet,
                // so the diamond has no gap or double edge.
                icon.fill([&](float x, float y) { return std::fabs(x) + std::fabs(y) <= r && (x >= 0) == right && (y < 0) == lower; },
                          faces[f]);
            }
            for (int i = 0; i < skin.parts; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(skin.parts);
                const engine::Vector2 at{std::cos(a) * kRadius * 1.15f, std::sin(a) * kRadius * 1.15f};
                icon.fill([&](float x, float y) { return std::fabs(x - at.x) < 0.018f && std::fabs(y - at.y) < 0.018f; },
                          IconCanvas::Lit(accent, 0, 0.3f, 0.95f));
            }
            break;
        }
        case SkinContent::Shape::Planet: {
            // The ring a little tilted toward the eye: its far half behind the planet, its near
            // half in front; the moons on it, the far ones hidden.
            const float ring = kRadius * 1.3f, tilt = 0.28f;
            auto onRing = [&](float x, float y, bool nearHalf) {
                // The squared distance in an ellipse whose rim is 1. Keeping 0.72 to 1 leaves a
                // band from about 0.85 of the rim outwards, and y below 0 is the half nearer the
                // viewer.
                const float e = x * x / (ring * ring) + y * y / (ring * ring * tilt * tilt);
                return e <= 1 && e >= 0.72f && (y < 0) == nearHalf;
            };
            const engine::Color ringColour = IconCanvas::Lit(accent, 0, 0.6f, 0.8f);
            icon.fill([&](float x, float y) { return onRing(x, y, false); }, ringColour);
            icon.sphere({0, 0}, kRadius * 0.8f, body);
            icon.fill([&](float x, float y) { return onRing(x, y, true); }, ringColour);
            for (int i = 0; i < skin.parts; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(skin.parts);
                // Leaves out moons well behind the planet: with four parts the one at 90 degrees
                // is skipped and three are drawn.
                if (std::sin(a) > 0.2f) continue;
                icon.sphere({std::cos(a) * kRadius * 1.2f, std::sin(a) * kRadius * 1.2f * tilt}, 0.025f, accent);
            }
            break;
        }
        case SkinContent::Shape::Critter:
            // Ears come first so the head covers their lower edge, and the eyes last so the head
            // does not cover them.
            icon.sphere({-kRadius * 0.6f, kRadius * 0.85f}, kRadius * 0.35f, body);
            icon.sphere({kRadius * 0.6f, kRadius * 0.85f}, kRadius * 0.35f, body);
            icon.sphere({0, 0}, kRadius, body);
            icon.sphere({-kRadius * 0.35f, kRadius * 0.2f}, kRadius * 0.15f, accent);
            icon.sphere({kRadius * 0.35f, kRadius * 0.2f}, kRadius * 0.15f, accent);
            break;
    }
}

}  // namespace

// For a known key the skin's own colours are used and the colour argument is ignored. An unknown
// key gets a Skin with default fields and that colour as its body. The picture is drawn anew on
// each call.
std::shared_ptr<const engine::Sprite> SkinContent::Icon(const std::string& nameKey, engine::Color colour) {
    IconCanvas icon(ICON_SIZE);
    const Skin* found = nullptr;
    for (const Skin& s : Shipped())
        if (s.nameKey == nameKey) found = &s;
    if (found) {
        DrawIcon(icon, *found);
    } else {
        Skin plain;
        plain.body = colour;
        DrawIcon(icon, plain);
    }
    return icon.sprite(nameKey + "_Icon");
}

void SkinContent::RegisterModelBuilder() { engine::TemplateRegistry::add(MODEL_BUILDER, BuildModel); }

// The root's name is the lookup key, so it must be set to the skin's name key before this runs.
// The default skin is refused, in line with CatalogueEntries, which lists no builder for it. The
// throw comes before the first child is made, leaving the root as it was.
void SkinContent::BuildModel(engine::SceneObject& root) {
    const Skin* skin = nullptr;
    for (const Skin& s : Shipped())
        if (s.nameKey == root.name() && s.nameKey != DEFAULT_SKIN) skin = &s;
    // The engine logs a failed builder with this text and the key.
    if (!skin) throw std::runtime_error("no generated skin is named " + root.name());
    // The shape goes on a child, so the turn Dress gives a gem does not affect the root's own
    // rotation.
    engine::SceneObject* model = engine::SceneObject::create("Model", &root);
    Dress(*model, *skin);
    root.addComponent<SkinModelInfo>()->ModelTransform = model;
    root.addComponent<engine::Animator>()->setController(Motion(*skin));
    root.addComponent<SkinAnimationEventSender>();
}
