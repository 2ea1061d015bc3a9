/*
 * Holds the checks on camera settings, the projection of world points and the choice of cameras
 * from the scene. Setters ignore values they cannot use and keep the previous ones. The aspect is
 * passed to the projection by the caller, and drawing order comes from sorting on depth.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/render/Texture.h"

namespace engine {

void Camera::setFieldOfView(float degrees) {
    // Staying below 180 degrees keeps the tangent of the half angle finite and positive.
    if (std::isfinite(degrees)) m_FieldOfView = std::clamp(degrees, 1e-3f, 179.0f);
}

void Camera::setOrthographicSize(float size) {
    if (std::isfinite(size) && size > 0) m_OrthographicSize = size;
}

void Camera::setClipPlanes(float nearPlane, float farPlane) {
    if (!std::isfinite(nearPlane) || !std::isfinite(farPlane) || nearPlane <= 0 || farPlane <= nearPlane) return;
    m_Near = nearPlane;
    m_Far = farPlane;
}

void Camera::setTargetTexture(std::shared_ptr<Texture> target) {
    if (target && !target->isRenderTarget()) {
        Log::error("Camera " + sceneObject().name() + ": the texture " + target->name() + " is no render target", this);
        return;
    }
    // Null is accepted and sends the camera back to the screen.
    m_Target = std::move(target);
}

float Camera::aspect() const {
    if (m_Target) return static_cast<float>(m_Target->width()) / static_cast<float>(m_Target->height());
    const ScreenInfo screen = Device::screen();
    return screen.width > 0 && screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1.0f;
}

Vector3 Camera::worldToViewportPoint(Vector3 world, float aspect) const {
    // Written as a negation so that NaN is caught too.
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
    const Transform& t = transform();
    const Vector3 p = t.rotation().inverse() * (world - t.position());
    float halfHeight = m_OrthographicSize;
    if (!m_Orthographic) {
        // A point level with the camera would divide by zero, so it reads as the centre.
        if (p.z == 0) return {0.5f, 0.5f, 0};
        // Half the view's height at the point's distance: with 90 degrees and z = 10 it is 10, so
        // p.y = 5 lands at 0.75.
        halfHeight = p.z * std::tan(m_FieldOfView * 0.5f * std::numbers::pi_v<float> / 180.0f);
    }
    const float halfWidth = halfHeight * aspect;
    return {0.5f + p.x / (2 * halfWidth), 0.5f + p.y / (2 * halfHeight), p.z};
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : SceneObject::findObjectsOfType<Camera>())
        if (c->isActiveAndEnabled()) out.push_back(c);
    // A stable sort keeps cameras of equal depth in the order they were found.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
    return out;
}

Camera* Camera::main() {
    for (Camera* c : SceneObject::findObjectsOfType<Camera>())
        if (c->isActiveAndEnabled() && c->sceneObject().tag() == "MainCamera") return c;
    return nullptr;
}

}  // namespace engine
