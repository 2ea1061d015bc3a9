#include "engine/render/RenderModel.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

void RenderModel::collect(RenderFrame& frame) {
    frame.cameras.clear();
    frame.meshes.clear();
    frame.particles.clear();
    frame.lights.clear();
    for (Camera* c : Camera::allCameras()) {
        const Transform& t = c->transform();
        frame.cameras.push_back(CameraView{c, t.position(), t.rotation(), c->orthographic(), c->fieldOfView(),
                                           c->orthographicSize(), c->nearClipPlane(), c->farClipPlane(),
                                           c->backgroundColor(), c->clearFlags(), c->depth()});
    }
    for (MeshRenderer* r : SceneObject::findObjectsOfType<MeshRenderer>()) {
        if (!r->visible()) continue;
        const Transform& t = r->transform();
        frame.meshes.push_back(MeshDraw{r, r->mesh().get(), r->sharedMaterial().get(), t.position(), t.rotation(),
                                        t.lossyScale(), r->color("_Color"), r->color("_EmissionColor"),
                                        r->sharedMaterial()->renderQueue()});
    }
    std::stable_sort(frame.meshes.begin(), frame.meshes.end(),
                     [](const MeshDraw& a, const MeshDraw& b) { return a.renderQueue < b.renderQueue; });
    for (ParticleSystem* ps : SceneObject::findObjectsOfType<ParticleSystem>()) {
        if (!ps->isActiveAndEnabled() || ps->particleCount() == 0) continue;
        const Material* m = ps->sharedMaterial().get();
        frame.particles.push_back(ParticleDraw{ps, m, ps->transform().position(), ps->particleCount(),
                                               ps->settings().startColor,
                                               m ? m->getColor("_EmissionColor") : Color()});
    }
    for (Light* l : SceneObject::findObjectsOfType<Light>()) {
        if (!l->isActiveAndEnabled()) continue;
        const Transform& t = l->transform();
        frame.lights.push_back(LightData{l->type, t.position(), t.rotation() * Vector3::forward(), l->color,
                                         l->intensity, l->range, l->spotAngle});
    }
}

}  // namespace engine
