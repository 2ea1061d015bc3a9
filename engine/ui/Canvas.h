#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Matrix4x4.h"
#include "engine/render/Camera.h"
#include "engine/ui/Rect.h"

namespace engine {

class RectTransform;
struct RectGeometry;

// How a root canvas is drawn: over everything the cameras of depth 0 and below show (a camera of
// a higher depth draws over it), or by its camera at a distance in front of it, so that what the
// camera shows nearer stands in front (a backdrop).
enum class CanvasRenderMode { Overlay, Camera };

// A screen-space surface for widgets. The root canvas covers the screen: its rectangle is the
// screen size divided by its scale factor (from a CanvasScaler beside it, else 1), so widgets
// are laid out in canvas units and land on screen pixels. Canvases draw and take the pointer in
// sort order, higher in front; inside a canvas, later siblings draw over earlier ones.
//
// A root canvas drives its own rectangle transform and transform: its rectangle is the screen in
// canvas units, its pivot sits at the pivot's point of the screen and its scale is the factor, so
// the transforms below it place widgets on screen pixels. It catches up with the screen in the
// frame's layout pass and whenever geometry below it is asked for.
class Canvas : public Component {
public:
    int sortingOrder() const { return m_SortingOrder; }
    void setSortingOrder(int order) { m_SortingOrder = order; }

    // Either way the canvas covers the screen and takes the pointer alike; a camera canvas
    // without a camera is drawn as an overlay.
    CanvasRenderMode renderMode() const { return m_RenderMode; }
    void setRenderMode(CanvasRenderMode mode) { m_RenderMode = mode; }
    Camera* worldCamera() const { return m_WorldCamera.get(); }
    void setWorldCamera(Camera* camera) { m_WorldCamera = camera; }
    // World units in front of the camera; not a positive number keeps the old one.
    float planeDistance() const { return m_PlaneDistance; }
    void setPlaneDistance(float distance);

    // Whether a camera shows it: an overlay always; a camera canvas while its camera is enabled
    // and its culling mask holds the canvas's layer. What no camera shows takes no pointer.
    bool isShown() const;

    // The root canvas of this one's hierarchy (itself when it has no canvas above).
    Canvas* rootCanvas() const;
    bool isRootCanvas() const { return rootCanvas() == this; }
    float scaleFactor() const;
    // The canvas's own rectangle in canvas units, lower-left at (0, 0).
    Vector2 size() const;

    // The topmost enabled canvas on the object or above it: what draws it and takes the pointer
    // for it. None outside every enabled canvas.
    static Canvas* rootOf(const SceneObject& object);
    // Enabled root canvases on active objects that are shown, front first (higher sort order,
    // then the later created one).
    static std::vector<Canvas*> rootCanvases();
    // Brings every canvas up to date now, as the frame does after the late-update callbacks:
    // root canvases take the screen's size and what changed since the last pass is laid out
    // again (LayoutRebuilder). For code that needs geometry at once; the pointer runs it before
    // it looks for a hit.
    static void forceUpdateCanvases();

    // A world cleared without callbacks frees canvases a layout pass still keeps: tell it.
    ~Canvas() override;

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend RectGeometry rectGeometry(const RectTransform& rect);
    friend Rect localRect(const RectTransform& rect);
    // Makes a root canvas's rectangle transform and scale those of the screen.
    void fitScreen(Vector2 screen);
    // Whether its rectangle and scale are those a fit to the screen gives (a fit then calls none
    // of the setters).
    bool fitted(Vector2 screen) const;
    float scaleFactorFor(Vector2 screen) const;

    // What a fit took from the screen and the setup, kept while neither changed: a steady screen
    // works out no factor. A copy starts without one.
    struct Fitted {
        Fitted() = default;
        Fitted(const Fitted&) {}
        Fitted& operator=(const Fitted&) {
            rect = nullptr;
            valid = false;
            return *this;
        }
        Vector2 screen;
        uint64_t setup = 0;
        RectTransform* rect = nullptr;
        float scale = 1;
        bool valid = false;
    };

    int m_SortingOrder = 0;
    CanvasRenderMode m_RenderMode = CanvasRenderMode::Overlay;
    Handle<Camera> m_WorldCamera;
    float m_PlaneDistance = 100;
    Fitted m_Fitted;
};

// Where a rectangle transform lies on the screen: its rectangle in its own units (relative to
// its pivot) and the map from those units to screen pixels.
struct RectGeometry {
    Rect local;
    // A flat map (depth passes through unchanged), so determinant() is how much it scales areas.
    Matrix4x4 toScreen;

    Vector2 screenPoint(Vector2 localPoint) const { return toScreen.multiplyPoint3x4(Vector3(localPoint)).xy(); }
    // Bounding box of the four corners on screen.
    Rect screenBounds() const;
    // False when the rectangle is collapsed (zero scale) and nothing lies on it.
    bool containsScreenPoint(Vector2 screenPoint) const;
    // The screen point in the rectangle's units; false when collapsed.
    bool toLocal(Vector2 screenPoint, Vector2& local) const;
};

// From the rectangle transform (its rect()) and its transform's world placement below the root
// canvas, whose placement is the screen's; outside any canvas the world is the screen. On an
// active object it is kept with the rectangle until its placement or one above it, the screen's
// size or the canvases and scalers change.
RectGeometry rectGeometry(const RectTransform& rect);

namespace detail {
// A canvas or a canvas scaler enabled, disabled or destroyed, a scaler's setting changed, a
// rectangle transform destroyed: what fits rectangles to the screen may have changed.
void noteCanvasSetupChange();
}  // namespace detail
// The local rectangle alone: its rect(), with the root canvas fitted to the screen first.
Rect localRect(const RectTransform& rect);

}  // namespace engine
