#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/window/WindowPlatform.h"
#include "tests/support/UiFixture.h"
#include "tests/support/WindowBackend.h"
#include "tests/support/XvfbDisplay.h"

namespace engine::testing {

// A test app on a real window, on an X server of the test's own. Frames are stepped on the
// virtual clock as headless; frame() is what the window drew last.
class WindowTest : public ::testing::Test {
protected:
    // Declared first: the server outlives the app and its window.
    test_support::XvfbDisplay m_X;
    test_support::WindowBackend m_Window;

    static constexpr int kWidth = 270;
    static constexpr int kHeight = 480;

    void SetUp() override {
        if (!m_X.running()) GTEST_SKIP() << "No X server could start here (" << m_X.whyNot() << "); the window is not tested";
        TestAppOptions options;
        options.backend = m_Window.maker(kWidth, kHeight);
        app.emplace(options);
        window = m_Window.window;
        ASSERT_TRUE(window) << "The window did not open on " << m_X.display() << ": " << m_Window.error;
        // Away from the server's pointer (in the middle of its screen), so that no real mouse
        // moves mix with a test's events; the first frame takes the window's opening events.
        SDL_SetWindowPosition(window->window(), 0, 0);
        app->step();
    }

    // Runs a frame and reads what it drew.
    std::shared_ptr<Texture> drawn() {
        app->step();
        return window->readFrame();
    }

    // A camera looking along +z from the origin.
    Camera* camera(Color background, float depth = 0, std::string name = "Camera") {
        SceneObject* o = SceneObject::create(std::move(name));
        auto* c = o->addComponent<Camera>();
        c->setBackgroundColor(background);
        c->setDepth(depth);
        return c;
    }

    // A canvas of the reference resolution (1080 x 1920) over the window.
    SceneObject* canvas(int sortingOrder = 0) {
        SceneObject* o = SceneObject::create("Canvas");
        o->addComponent<Canvas>()->setSortingOrder(sortingOrder);
        o->addComponent<CanvasScaler>();
        return o;
    }
    // A rectangle of `size` canvas units centred at `centre` from the parent's lower-left corner.
    SceneObject* panel(SceneObject* parent, Vector2 centre, Vector2 size, std::string name = "Panel") {
        return cornerPanel(std::move(name), parent, centre, size);
    }
    // A canvas point in window pixels (the canvas is 1080 x 1920 units over the window).
    static Vector2 toPixels(Vector2 canvasPoint) {
        return {canvasPoint.x * kWidth / 1080.0f, canvasPoint.y * kHeight / 1920.0f};
    }

    static Color32 at(const Texture& frame, Vector2 pixel) {
        return frame.getPixel32(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    }

public:
    std::optional<TestApp> app;
    std::shared_ptr<WindowPlatform> window;
};

// Red, green and blue each within `tolerance` of the colour's.
inline ::testing::AssertionResult near(Color32 actual, Color expected, int tolerance = 6) {
    const Color32 e = Color32::from(expected);
    auto off = [&](int a, int b) { return a - b > tolerance || b - a > tolerance; };
    if (off(actual.r, e.r) || off(actual.g, e.g) || off(actual.b, e.b))
        return ::testing::AssertionFailure() << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", "
                                             << int(actual.b) << ") is not near (" << int(e.r) << ", " << int(e.g)
                                             << ", " << int(e.b) << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace engine::testing
