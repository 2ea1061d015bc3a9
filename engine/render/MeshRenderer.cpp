/*
 * Counts the changes that affect which meshes are shown, and answers what a renderer shows and
 * where. Colours come from the property block first and the material second, with the two common
 * ones cached against version numbers. A mesh renderer reaches its mesh through the filter on its
 * object, and both its visibility and its world box depend on that lookup.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

namespace engine {

namespace {
uint64_t g_MeshShowChanges = 0;
uint64_t g_MeshHides = 0;
}  // namespace

uint64_t meshShowChanges() { return g_MeshShowChanges; }
uint64_t meshHides() { return g_MeshHides; }

void detail::noteMeshShowChange() { ++g_MeshShowChanges; }

void detail::noteMeshHide() {
    // A hide raises both counters, so a reader that sees them rise by the same amount knows that
    // nothing but hides happened.
    ++g_MeshShowChanges;
    ++g_MeshHides;
}

void Renderer::getPropertyBlock(MaterialPropertyBlock& block) const {
    if (m_HasBlock)
        block = m_Block;
    else
        block.clear();
}

void Renderer::setPropertyBlock(const MaterialPropertyBlock& block) {
    // Keeps m_HasBlock from being true for an empty block.
    if (block.isEmpty()) {
        clearPropertyBlock();
        return;
    }
    m_Block = block;
    m_HasBlock = true;
    ++m_BlockVersion;
}

Color Renderer::color(std::string_view property) const {
    // The choice is made per property: a block holding just "_EmissionColor" still leaves "_Color"
    // to the material.
    if (m_HasBlock)
        if (auto c = m_Block.properties().findColor(property)) return *c;
    if (m_Material)
        if (auto c = m_Material->properties().findColor(property)) return *c;
    return Color();
}

const Renderer::ShownColors& Renderer::shownColors() const {
    const uint64_t material = m_Material ? m_Material->version() : 0;
    // m_HasShown covers the first call, when the remembered versions of 0 already match a renderer
    // with no material and no block set.
    if (!m_HasShown || m_ShownMaterial != material || m_ShownBlock != m_BlockVersion) {
        m_Shown = {color("_Color"), color("_EmissionColor")};
        m_ShownMaterial = material;
        m_ShownBlock = m_BlockVersion;
        m_HasShown = true;
    }
    return m_Shown;
}

bool Renderer::visible() const { return isActiveAndEnabled() && m_Material != nullptr; }

const MeshFilter* MeshRenderer::filter() const {
    if (const MeshFilter* kept = m_Filter.get()) return kept;
    MeshFilter* found = getComponent<MeshFilter>();
    // A failed search is not remembered, so a filter added later is still found.
    if (found) m_Filter = found;
    return found;
}

std::shared_ptr<Mesh> MeshRenderer::mesh() const {
    const MeshFilter* f = filter();
    return f ? f->mesh() : nullptr;
}

bool MeshRenderer::visible() const { return Renderer::visible() && mesh() != nullptr; }

Bounds MeshRenderer::bounds() const {
    auto m = mesh();
    if (!m || m->vertexCount() == 0) return {};
    const Bounds local = m->bounds();
    const Vector3 lo = local.min(), hi = local.max();
    Bounds out(transform().transformPoint(lo), Vector3::zero());
    // Rotation can make any corner the outermost, so all eight are carried over. The bits of i
    // pick the sides: i = 5 takes hi.x, lo.y and hi.z.
    for (int i = 1; i < 8; ++i)
        out.encapsulate(transform().transformPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
    return out;
}

}  // namespace engine
