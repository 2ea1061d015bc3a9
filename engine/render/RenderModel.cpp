#include "engine/render/RenderModel.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

namespace {

// Scratch lists for the walk, kept between frames.
template <class T>
std::vector<T*>& enabled() {
    static auto* list = new std::vector<T*>();
    World::get().enabledOfType(*list);
    // The per-type lists keep no order; creation order makes frames alike from run to run.
    std::sort(list->begin(), list->end(), [](const T* a, const T* b) { return a->instanceId() < b->instanceId(); });
    return *list;
}

}  // namespace

void RenderModel::collect(RenderFrame& frame) {
    frame.cameras.clear();
    frame.meshes.clear();
    frame.particles.clear();
    frame.lights.clear();
    std::vector<Camera*>& cameras = enabled<Camera>();
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
    for (Camera* c : cameras) {
        const Transform& t = c->transform();
        frame.cameras.push_back(CameraView{c, t.position(), t.rotation(), c->orthographic(), c->fieldOfView(),
                                           c->orthographicSize(), c->nearClipPlane(), c->farClipPlane(),
                                           c->backgroundColor(), c->clearFlags(), c->depth(), c->cullingMask()});
    }
    for (MeshRenderer* r : enabled<MeshRenderer>()) {
        if (!r->visible()) continue;
        const Transform& t = r->transform();
        frame.meshes.push_back(MeshDraw{r, r->mesh().get(), r->sharedMaterial().get(), t.localToWorldMatrix(),
                                        t.position(), t.rotation(), t.lossyScale(), r->color("_Color"),
                                        r->color("_EmissionColor"), r->sharedMaterial()->renderQueue(),
                                        r->sceneObject().layer()});
    }
    std::stable_sort(frame.meshes.begin(), frame.meshes.end(),
                     [](const MeshDraw& a, const MeshDraw& b) { return a.renderQueue < b.renderQueue; });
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

}  // namespace engine
