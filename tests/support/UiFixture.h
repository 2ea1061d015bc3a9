#pragma once

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine::testing {

// A rectangle anchored at the lower-left corner of `parent`, placed by its centre and size.
inline SceneObject* cornerPanel(std::string name, SceneObject* parent, Vector2 centre, Vector2 size) {
    SceneObject* o = SceneObject::create(std::move(name), parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({0, 0});
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(centre);
    return o;
}

// A headless app with one screen-space canvas of the reference resolution on a 1080 x 1920
// screen, so canvas units are pixels; widgets are placed by their centre and size.
class UiFixture {
public:
    UiFixture() {
        canvasObject = SceneObject::create("Canvas");
        canvas = canvasObject->addComponent<Canvas>();
        canvasObject->addComponent<CanvasScaler>();
    }

    // A rectangle anchored at the lower-left corner of `parent` (the canvas when none).
    SceneObject* panel(std::string name, Vector2 centre, Vector2 size, SceneObject* parent = nullptr) {
        return cornerPanel(std::move(name), parent ? parent : canvasObject, centre, size);
    }
    Image* image(std::string name, Vector2 centre, Vector2 size, SceneObject* parent = nullptr) {
        return panel(std::move(name), centre, size, parent)->addComponent<Image>();
    }
    Button* button(std::string name, Vector2 centre, Vector2 size, SceneObject* parent = nullptr) {
        SceneObject* o = panel(std::move(name), centre, size, parent);
        o->addComponent<Image>();
        return o->addComponent<Button>();
    }

    // Taps at a point on the next frame and runs the frames until the release has been handled.
    void tap(Vector2 point) {
        app.input().tap(point, app.input().nextFrame());
        app.runFrames(2);
    }

    TestApp app;
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace engine::testing
