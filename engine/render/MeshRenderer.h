#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

// Rises whenever which renderers show which mesh may have changed: a mesh renderer enabled,
// disabled or gone, a renderer's material set, a filter made, gone or given another mesh, a mesh
// renamed. A reader that keeps renderers from one frame to the next finds them again when it
// moves (RenderModel::collectMeshes with MeshCandidates).
uint64_t meshShowChanges();
// The part of those rises that were a mesh renderer going out of sight (disabled, or its object
// made inactive, alive still): a reader can drop those renderers without looking for new ones.
uint64_t meshHides();
namespace detail {
void noteMeshShowChange();
void noteMeshHide();
}

// The mesh an object shows (and a mesh collider may take).
class MeshFilter : public Component {
public:
    MeshFilter() { detail::noteMeshShowChange(); }
    MeshFilter(const MeshFilter& other) : Component(other), m_Mesh(other.m_Mesh) { detail::noteMeshShowChange(); }
    MeshFilter& operator=(const MeshFilter&) = delete;
    ~MeshFilter() override { detail::noteMeshShowChange(); }

    const std::shared_ptr<Mesh>& mesh() const { return m_Mesh; }
    void setMesh(std::shared_ptr<Mesh> mesh) {
        m_Mesh = std::move(mesh);
        detail::noteMeshShowChange();
    }

private:
    std::shared_ptr<Mesh> m_Mesh;
};

// Shows something with a shared material, optionally overridden for this renderer alone by a
// property block.
class Renderer : public Component {
public:
    const std::shared_ptr<Material>& sharedMaterial() const { return m_Material; }
    void setSharedMaterial(std::shared_ptr<Material> material) {
        m_Material = std::move(material);
        detail::noteMeshShowChange();
    }

    // Copies this renderer's block into `block` (an empty one when it has none).
    void getPropertyBlock(MaterialPropertyBlock& block) const;
    // Copies `block` in; an empty block leaves the renderer without one.
    void setPropertyBlock(const MaterialPropertyBlock& block);
    bool hasPropertyBlock() const { return m_HasBlock; }
    void clearPropertyBlock() {
        m_Block.clear();
        m_HasBlock = false;
        ++m_BlockVersion;
    }

    // What the renderer shows for a colour property: its block's value, else its material's
    // (clear black without either).
    Color color(std::string_view property = "_Color") const;
    // color("_Color") and color("_EmissionColor"), looked up again only once the material, its
    // values or the block have changed: a reader of every frame pays no name search.
    struct ShownColors {
        Color color;
        Color emission;
    };
    const ShownColors& shownColors() const;

    // Enabled on an active object with a material (a mesh renderer also needs a mesh).
    virtual bool visible() const;

private:
    std::shared_ptr<Material> m_Material;
    // Cleared, the block keeps its room: rings out of a pool take their colours on and off.
    MaterialPropertyBlock m_Block;
    bool m_HasBlock = false;
    uint64_t m_BlockVersion = 0;
    // shownColors() with the material version (0 for none) and block version it was read at.
    mutable ShownColors m_Shown;
    mutable uint64_t m_ShownMaterial = 0;
    mutable uint64_t m_ShownBlock = 0;
    mutable bool m_HasShown = false;
};

class MeshRenderer : public Renderer {
public:
    MeshRenderer() = default;
    // A copy finds its own object's filter.
    MeshRenderer(const MeshRenderer& other) : Renderer(other) {}
    MeshRenderer& operator=(const MeshRenderer&) = delete;
    // Freed without a last onDisable when the whole world is cleared.
    ~MeshRenderer() override { detail::noteMeshShowChange(); }

    // The object's filter (the first one), or null.
    const MeshFilter* filter() const;
    // The mesh of the object's filter, or null.
    std::shared_ptr<Mesh> mesh() const;
    bool visible() const override;
    // The mesh's box carried into world space (empty without a mesh).
    Bounds bounds() const;

protected:
    void onEnable() override { detail::noteMeshShowChange(); }
    void onDisable() override { detail::noteMeshHide(); }

private:
    // Found once and kept while it lives: the render model asks every renderer every frame.
    mutable Handle<MeshFilter> m_Filter;
};

}  // namespace engine
