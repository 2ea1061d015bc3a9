#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/game/support/GameTestApp.h"

#include <string>

namespace game_testing {

// A game test with one canvas of the reference resolution on a 1080 x 1920 screen, so canvas
// units are pixels. Widgets made here are stretched over their parent unless placed.
struct ScreensTestApp : GameTestApp {
    ScreensTestApp() {
        canvasObject = engine::SceneObject::create("Canvas");
        canvasObject->addComponent<engine::RectTransform>();
        canvasObject->addComponent<engine::Canvas>();
        canvasObject->addComponent<engine::CanvasScaler>();
    }

    engine::SceneObject* Object(std::string name, engine::SceneObject* parent = nullptr) {
        engine::SceneObject* o = engine::SceneObject::create(std::move(name), parent ? parent : canvasObject);
        auto* rect = o->addComponent<engine::RectTransform>();
        rect->setAnchorMin({0, 0});
        rect->setAnchorMax({1, 1});
        rect->setSizeDelta({0, 0});
        return o;
    }
    engine::Text* Label(std::string name, engine::SceneObject* parent = nullptr) {
        return Object(std::move(name), parent)->addComponent<engine::Text>();
    }
    engine::CanvasGroup* Group(std::string name, engine::SceneObject* parent = nullptr) {
        return Object(std::move(name), parent)->addComponent<engine::CanvasGroup>();
    }

    void Frames(int n) { app.runFrames(n); }
    // Frames of the nominal length covering `seconds` of game time.
    void Seconds(double seconds) { app.runFrames(static_cast<int>(seconds / engine::testing::TestApp::kFrame + 0.5)); }

    engine::SceneObject* canvasObject = nullptr;
};

}  // namespace game_testing
