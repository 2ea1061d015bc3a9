#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// Named shader inputs: colours, floats and textures by property name ("_Color",
// "_EmissionColor", "_MainTex"). A name holds one kind at a time; setting another kind under
// it replaces the old value.
class ShaderProperties {
public:
    void setColor(std::string_view name, Color value);
    void setFloat(std::string_view name, float value);
    void setTexture(std::string_view name, std::shared_ptr<Texture> texture);
    std::optional<Color> findColor(std::string_view name) const;
    std::optional<float> findFloat(std::string_view name) const;
    std::shared_ptr<Texture> findTexture(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    bool empty() const { return m_Entries.empty(); }
    void clear() { m_Entries.clear(); }

private:
    enum class Kind { Color, Float, Texture };
    static constexpr std::size_t kFewEntries = 4;
    struct Entry {
        std::string name;
        Kind kind;
        Color color;
        float number = 0;
        std::shared_ptr<Texture> texture;
    };
    const Entry* find(std::string_view name) const;
    Entry& slot(std::string_view name, Kind kind);
    // Copied with every renderer a template copy makes: the buffer comes from the block pool.
    std::vector<Entry, PoolAllocator<Entry>> m_Entries;
};

// A shader by name with its inputs. Shared: every renderer that shows it reads the same values,
// so a colour set here shows on all of them (a renderer's property block overrides it for that
// renderer alone).
class Material {
public:
    static constexpr std::string_view kDefaultShader = "Standard";
    static constexpr int kGeometryQueue = 2000;

    static std::shared_ptr<Material> create(std::string name = {}, std::string shader = std::string(kDefaultShader));
    // A copy with its own values (the source is left as it is).
    static std::shared_ptr<Material> copy(const Material& source);

    const std::string& name() const { return m_Name; }
    void setName(std::string name) { m_Name = std::move(name); }
    const std::string& shader() const { return m_Shader; }
    void setShader(std::string shader);
    // Draw order among materials: lower first.
    int renderQueue() const { return m_RenderQueue; }
    void setRenderQueue(int queue);

    // "_Color"; opaque white until set.
    Color color() const;
    void setColor(Color value) { setColor("_Color", value); }
    void setColor(std::string_view name, Color value);
    // A property never set reads as clear black (colours) or 0.
    Color getColor(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    // "_MainTex".
    std::shared_ptr<Texture> mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(std::shared_ptr<Texture> texture) { setTexture("_MainTex", std::move(texture)); }
    void setTexture(std::string_view name, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> getTexture(std::string_view name) const;
    bool hasProperty(std::string_view name) const { return m_Properties.has(name); }

    const ShaderProperties& properties() const { return m_Properties; }
    // Raised by every change, for drawing backends and kept copies of its values; no two
    // materials share a version.
    uint64_t version() const { return m_Version; }

private:
    Material(std::string name, std::string shader);
    static uint64_t nextVersion();
    std::string m_Name;
    std::string m_Shader;
    int m_RenderQueue = kGeometryQueue;
    ShaderProperties m_Properties;
    uint64_t m_Version;
};

// Per-renderer overrides of material values, copied in and out of a renderer as a whole:
// read the renderer's block, set "_Color", write it back.
class MaterialPropertyBlock {
public:
    void setColor(std::string_view name, Color value) { m_Properties.setColor(name, value); }
    // Clear black when not set.
    Color getColor(std::string_view name) const { return m_Properties.findColor(name).value_or(Color()); }
    void setFloat(std::string_view name, float value) { m_Properties.setFloat(name, value); }
    float getFloat(std::string_view name) const { return m_Properties.findFloat(name).value_or(0.0f); }
    void setTexture(std::string_view name, std::shared_ptr<Texture> texture) {
        m_Properties.setTexture(name, std::move(texture));
    }
    bool has(std::string_view name) const { return m_Properties.has(name); }
    bool isEmpty() const { return m_Properties.empty(); }
    void clear() { m_Properties.clear(); }
    const ShaderProperties& properties() const { return m_Properties; }

private:
    ShaderProperties m_Properties;
};

}  // namespace engine
