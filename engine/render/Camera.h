#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace engine {

class Texture;

enum class CameraClearFlags { SolidColor, Depth, Nothing };

// A view of the scene. It looks along its object's forward axis (+z) with +y up and +x to the
// right of the picture; viewport coordinates run from (0, 0) at the lower left to (1, 1).
// Cameras draw in depth order, lower first, each clearing as its flags say. A camera with a
// target texture draws into it (before the screen's cameras) instead of onto the screen.
class Camera : public Component {
public:
    bool orthographic() const { return m_Orthographic; }
    void setOrthographic(bool orthographic) { m_Orthographic = orthographic; }
    // Vertical, degrees.
    float fieldOfView() const { return m_FieldOfView; }
    void setFieldOfView(float degrees);
    // Half the view's height in world units, when orthographic.
    float orthographicSize() const { return m_OrthographicSize; }
    void setOrthographicSize(float size);
    float nearClipPlane() const { return m_Near; }
    float farClipPlane() const { return m_Far; }
    void setClipPlanes(float nearPlane, float farPlane);

    Color backgroundColor() const { return m_Background; }
    void setBackgroundColor(Color color) { m_Background = color; }
    CameraClearFlags clearFlags() const { return m_ClearFlags; }
    void setClearFlags(CameraClearFlags flags) { m_ClearFlags = flags; }
    float depth() const { return m_Depth; }
    void setDepth(float depth) { m_Depth = depth; }
    // The layers it shows.
    LayerMask cullingMask() const { return m_CullingMask; }
    void setCullingMask(LayerMask mask) { m_CullingMask = mask; }

    // The render target it draws into (Texture::createRenderTarget), none for the screen; a
    // texture that is no render target is refused with a log line.
    const std::shared_ptr<Texture>& targetTexture() const { return m_Target; }
    void setTargetTexture(std::shared_ptr<Texture> target);
    // The picture's width over its height: the target's, else the screen's.
    float aspect() const;

    // Where a world point shows: x and y in viewport coordinates for a picture of that width
    // over height, z its distance in front of the camera (negative behind it).
    Vector3 worldToViewportPoint(Vector3 world, float aspect) const;

    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main();
    // Enabled cameras on active objects in drawing order (depth, then creation).
    static std::vector<Camera*> allCameras();

private:
    bool m_Orthographic = false;
    float m_FieldOfView = 60;
    float m_OrthographicSize = 5;
    float m_Near = 0.3f;
    float m_Far = 1000;
    Color m_Background{0.19f, 0.3f, 0.47f, 1};
    CameraClearFlags m_ClearFlags = CameraClearFlags::SolidColor;
    float m_Depth = 0;
    LayerMask m_CullingMask = LayerMask::everything();
    std::shared_ptr<Texture> m_Target;
};

enum class LightType { Directional, Point, Spot };

// Light as plain data for a drawing backend.
class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1;
    // World units, for point and spot lights.
    float range = 10;
    // Degrees, for spot lights.
    float spotAngle = 30;
};

}  // namespace engine
