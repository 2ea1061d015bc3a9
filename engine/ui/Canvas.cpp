#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/loop/FrameSystems.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
uint64_t g_CanvasSetupChanges = 0;

// The screen canvases cover: the window, or the device's scripted screen headless.
Vector2 screenSize() {
    const ScreenRect screen = Device::screenBounds();
    return {screen.width, screen.height};
}
}  // namespace

void Canvas::onCreate() {
    if (!getComponent<RectTransform>()) sceneObject().addComponent<RectTransform>();
}

void detail::noteCanvasSetupChange() { ++g_CanvasSetupChanges; }

void Canvas::onEnable() {
    static FrameSystem layout{FramePoint::Layout, "layout", &Canvas::forceUpdateCanvases};
    detail::noteCanvasSetupChange();
    EventSystem::attach();
    if (isRootCanvas()) fitScreen(screenSize());
}

void Canvas::onDisable() { detail::noteCanvasSetupChange(); }
void Canvas::onDestroy() { detail::noteCanvasSetupChange(); }
Canvas::~Canvas() { detail::noteCanvasSetupChange(); }

void Canvas::fitScreen(Vector2 screen) {
    // The factor and the rectangle are taken again only when the screen or the setup changed.
    Fitted& fit = m_Fitted;
    if (!fit.valid || fit.setup != g_CanvasSetupChanges || !(fit.screen == screen)) {
        fit.rect = getComponent<RectTransform>();
        fit.scale = 1;
        bool sound = true;
        if (const CanvasScaler* scaler = getComponent<CanvasScaler>(); scaler && scaler->enabled())
            if (!(sound = scaler->soundFactorFor(screen, fit.scale))) fit.scale = scaler->scaleFactorFor(screen);
        fit.screen = screen;
        fit.setup = g_CanvasSetupChanges;
        // A factor that wrote a log line writes it at every fit. On an inactive object a scaler
        // may come and go untold (going inactive is told).
        fit.valid = sound && sceneObject().activeInHierarchy();
    }
    RectTransform* rt = fit.rect;
    if (!rt) return;
    // The setters leave what is already so alone: a steady screen changes nothing, and a canvas
    // found fitted as it is calls none of them.
    if (fitted(screen)) return;
    const float s = fit.scale;
    const Vector3 scale{s, s, 1};
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({0, 0});
    rt->setSizeDelta(screen / s);
    // Read after the setters: their listeners may move the pivot.
    rt->setAnchoredPosition(Vector2::scale(screen, rt->pivot()));
    if (transform().localScale() != scale) transform().setLocalScale(scale);
}

bool Canvas::fitted(Vector2 screen) const {
    const RectTransform* rt = m_Fitted.rect;
    const float s = m_Fitted.scale;
    rt->syncFromTransform();
    return rt->m_HasPlaced && rt->m_AnchorMin == Vector2{0, 0} && rt->m_AnchorMax == Vector2{0, 0} &&
           rt->m_SizeDelta == screen / s && rt->m_AnchoredPosition == Vector2::scale(screen, rt->m_Pivot) &&
           transform().localScale() == Vector3{s, s, 1};
}

void Canvas::setPlaneDistance(float distance) {
    if (distance > 0 && std::isfinite(distance)) m_PlaneDistance = distance;
}

bool Canvas::isShown() const {
    const Camera* camera = worldCamera();
    if (m_RenderMode == CanvasRenderMode::Overlay || !camera) return true;
    return camera->isActiveAndEnabled() && camera->cullingMask().contains(sceneObject().layer());
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (SceneObject* o = sceneObject().parent(); o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>(); c && c->enabled()) root = c;
    return root;
}

Canvas* Canvas::rootOf(const SceneObject& object) {
    Canvas* root = nullptr;
    for (const SceneObject* o = &object; o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>(); c && c->enabled()) root = c;
    return root;
}

float Canvas::scaleFactor() const { return rootCanvas()->scaleFactorFor(screenSize()); }

float Canvas::scaleFactorFor(Vector2 screen) const {
    if (const CanvasScaler* scaler = getComponent<CanvasScaler>(); scaler && scaler->enabled())
        return scaler->scaleFactorFor(screen);
    return 1;
}

Vector2 Canvas::size() const {
    if (const RectTransform* rt = getComponent<RectTransform>()) return localRect(*rt).size();
    return screenSize() / scaleFactor();
}

std::vector<Canvas*> Canvas::rootCanvases() {
    std::vector<Canvas*> out;
    World::get().forEachEnabled<Canvas>([&](Canvas& c) {
        if (c.isRootCanvas() && c.isShown()) out.push_back(&c);
    });
    // Instance ids grow with creation: of equal orders the later one is drawn last, in front.
    std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() > b->sortingOrder();
        return a->instanceId() > b->instanceId();
    });
    return out;
}

namespace {

// The root canvases a pass left fitted, with their transforms' and rectangles' stamps then, and
// what decides which canvases are roots. While none of it moved, every root is still fitted and
// a pass would call nothing: canvases enabled, disabled or destroyed and scaler settings move the
// setup count, an object moved to another parent the parent count, and going inactive is told
// as a disable.
struct FittedRoots {
    struct Root {
        const Canvas* canvas;
        const RectTransform* rect;
        uint64_t placedAt;
        uint64_t rectAt;
    };
    std::vector<Root> roots;
    Vector2 screen;
    uint64_t setup = 0;
    uint64_t parents = 0;
    bool valid = false;
};

}  // namespace

void Canvas::forceUpdateCanvases() {
    // Kept between frames, so a steady pass allocates nothing; a call from inside the pass (a
    // listener of a canvas's change) leaves it to the pass under way.
    static auto* roots = new std::vector<Canvas*>();
    static auto* kept = new FittedRoots();
    static bool updating = false;
    if (updating) return;
    struct Updating {
        Updating() { updating = true; }
        ~Updating() {
            updating = false;
            roots->clear();
        }
    } guard;
    const Vector2 screen = screenSize();
    const uint64_t setup = g_CanvasSetupChanges, parents = Transform::parentChanges();
    bool same = kept->valid && kept->setup == setup && kept->parents == parents && kept->screen == screen;
    for (size_t i = 0; same && i < kept->roots.size(); ++i) {
        const FittedRoots::Root& r = kept->roots[i];
        same = r.canvas->transform().localChange() == r.placedAt && r.rect->m_Version == r.rectAt;
    }
    if (!same) {
        kept->valid = true;
        kept->roots.clear();
        // Collected first: fitting one tells listeners, who may enable or disable others.
        World::get().enabledOfType(*roots);
        for (Canvas* c : *roots) {
            if (!c->alive() || !c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
            c->fitScreen(screen);
            // One whose fit is not kept (its factor wrote a line) or that a listener left unfitted
            // is fitted again by the next pass.
            const Fitted& fit = c->m_Fitted;
            if (!fit.valid || !fit.rect || !c->fitted(screen)) {
                kept->valid = false;
                continue;
            }
            kept->roots.push_back({c, fit.rect, c->transform().localChange(), fit.rect->m_Version});
        }
        kept->screen = screen;
        kept->setup = setup;
        kept->parents = parents;
    }
    LayoutRebuilder::rebuildMarked();
}

// ---------------------------------------------------------------------------------------------
// Geometry

Rect RectGeometry::screenBounds() const {
    Vector2 corners[4] = {screenPoint(local.min()), screenPoint({local.xMax(), local.y}),
                          screenPoint(local.max()), screenPoint({local.x, local.yMax()})};
    Vector2 lo = corners[0], hi = corners[0];
    for (Vector2 p : corners) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return Rect::fromMinMax(lo, hi);
}

bool RectGeometry::toLocal(Vector2 screenPoint, Vector2& out) const {
    const float det = toScreen.determinant();
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
    out = toScreen.inverse().multiplyPoint3x4(Vector3(screenPoint)).xy();
    return true;
}

bool RectGeometry::containsScreenPoint(Vector2 screenPoint) const {
    Vector2 p;
    return toLocal(screenPoint, p) && local.contains(p);
}

namespace {

// The map's action on the screen plane: depth in and out dropped.
Matrix4x4 flatten(const Matrix4x4& m) {
    Matrix4x4 flat;
    for (int row = 0; row < 2; ++row) {
        flat.at(row, 0) = m.at(row, 0);
        flat.at(row, 1) = m.at(row, 1);
        flat.at(row, 3) = m.at(row, 3);
    }
    return flat;
}

}  // namespace

RectGeometry rectGeometry(const RectTransform& rect) {
    RectGeometry g;
    if (!rect.hasSceneObject()) {
        g.local = rect.rect();
        return g;
    }
    const SceneObject& o = rect.sceneObject();
    const Vector2 screen = screenSize();
    // A rectangle's setters move its transform, so the placement's stamp covers them too; on an
    // active object a canvas or scaler enabled or disabled is told, which an inactive one is not.
    const bool keep = o.activeInHierarchy();
    RectTransform::KeptGeometry& kept = rect.m_Kept;
    if (keep && kept.valid && kept.placedAt == o.transform().changeAtOrAbove() && kept.screen == screen &&
        kept.setup == g_CanvasSetupChanges) {
        g.local = kept.local;
        g.toScreen = kept.toScreen;
        return g;
    }
    Canvas* root = Canvas::rootOf(o);
    if (root) root->fitScreen(screen);
    g.local = rect.rect();
    Matrix4x4 world = o.transform().localToWorldMatrix();
    // A root canvas is placed on the screen whatever lies above it.
    if (root)
        if (const SceneObject* above = root->sceneObject().parent()) world = above->transform().worldToLocalMatrix() * world;
    g.toScreen = flatten(world);
    if (keep) kept = {g.local, g.toScreen, o.transform().changeAtOrAbove(), screen, g_CanvasSetupChanges, true};
    return g;
}

Rect localRect(const RectTransform& rect) {
    if (rect.hasSceneObject())
        if (Canvas* root = Canvas::rootOf(rect.sceneObject())) root->fitScreen(screenSize());
    return rect.rect();
}

}  // namespace engine
