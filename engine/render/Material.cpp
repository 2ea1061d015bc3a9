/*
 * Stores shader inputs in a small list searched by name, and wraps it in materials that carry a
 * version. A material's setters for shader, queue and properties change the value and then take a
 * new version, even if the value is the same. Getters fall back to a default when the name is
 * absent or holds another kind.
 */
#include "engine/render/Material.h"

namespace engine {

// The pointer is good only until the list next changes.
const ShaderProperties::Entry* ShaderProperties::find(std::string_view name) const {
    for (const Entry& e : m_Entries)
        if (e.name == name) return &e;
    return nullptr;
}

// Finds or adds the entry and sets its kind; the caller then writes the matching field.
ShaderProperties::Entry& ShaderProperties::slot(std::string_view name, Kind kind) {
    for (Entry& e : m_Entries)
        if (e.name == name) {
            e.kind = kind;
            // Lets go of the old texture when another kind takes the name. An old colour or number
            // may remain, but the kind check in the find methods hides it.
            e.texture.reset();
            return e;
        }
    // A material names only a few inputs: room for them with its first, so one set for the first
    // time in play (an effect's colour) does not move the list.
    if (m_Entries.capacity() < kFewEntries) m_Entries.reserve(kFewEntries);
    m_Entries.push_back(Entry{std::string(name), kind, {}, 0, nullptr});
    return m_Entries.back();
}

void ShaderProperties::setColor(std::string_view name, Color value) { slot(name, Kind::Color).color = value; }
void ShaderProperties::setFloat(std::string_view name, float value) { slot(name, Kind::Float).number = value; }
void ShaderProperties::setTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    slot(name, Kind::Texture).texture = std::move(texture);
}

std::optional<Color> ShaderProperties::findColor(std::string_view name) const {
    const Entry* e = find(name);
    // A name set as another kind reads as not set here, though has() still reports it.
    if (!e || e->kind != Kind::Color) return std::nullopt;
    return e->color;
}

std::optional<float> ShaderProperties::findFloat(std::string_view name) const {
    const Entry* e = find(name);
    if (!e || e->kind != Kind::Float) return std::nullopt;
    return e->number;
}

std::shared_ptr<Texture> ShaderProperties::findTexture(std::string_view name) const {
    const Entry* e = find(name);
    if (!e || e->kind != Kind::Texture) return nullptr;
    return e->texture;
}

namespace {
// One count for every material: a version names one state of one material, so a copy kept with
// it cannot take another material's values for its own.
uint64_t g_MaterialVersions = 0;
}  // namespace

// Counts up before returning, so the first version is 1.
uint64_t Material::nextVersion() { return ++g_MaterialVersions; }

std::shared_ptr<Material> Material::create(std::string name, std::string shader) {
    // The constructor is private, which rules out make_shared.
    return std::shared_ptr<Material>(new Material(std::move(name), std::move(shader)));
}

std::shared_ptr<Material> Material::copy(const Material& source) {
    auto m = std::shared_ptr<Material>(new Material(source));
    // The copy constructor brings the source's version along, so it must be replaced to keep
    // versions unique. Textures are shared with the source, not duplicated.
    m->m_Version = nextVersion();
    return m;
}

Material::Material(std::string name, std::string shader)
    : m_Name(std::move(name)), m_Shader(std::move(shader)), m_Version(nextVersion()) {
    // Makes "_Color" present from the start, so hasProperty finds it on a new material.
    m_Properties.setColor("_Color", Color::white());
}

void Material::setShader(std::string shader) {
    m_Shader = std::move(shader);
    m_Version = nextVersion();
}

void Material::setRenderQueue(int queue) {
    m_RenderQueue = queue;
    m_Version = nextVersion();
}

Color Material::color() const { return getColor("_Color"); }

void Material::setColor(std::string_view name, Color value) {
    m_Properties.setColor(name, value);
    m_Version = nextVersion();
}

// The fallback also covers a name that holds a float or texture.
Color Material::getColor(std::string_view name) const { return m_Properties.findColor(name).value_or(Color()); }

void Material::setFloat(std::string_view name, float value) {
    m_Properties.setFloat(name, value);
    m_Version = nextVersion();
}

float Material::getFloat(std::string_view name) const { return m_Properties.findFloat(name).value_or(0.0f); }

void Material::setTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    // A null texture still leaves an entry, so hasProperty is true while getTexture returns null.
    m_Properties.setTexture(name, std::move(texture));
    m_Version = nextVersion();
}

std::shared_ptr<Texture> Material::getTexture(std::string_view name) const { return m_Properties.findTexture(name); }

}  // namespace engine
