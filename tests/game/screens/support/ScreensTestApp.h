#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "plugins/localization/LocalizationHelper.h"
#include "tests/game/support/GameTestApp.h"

#include <string>
#include <utility>
#include <vector>

namespace game_testing {

// A game test with one canvas of the reference resolution on a 1080 x 1920 screen, so canvas
// units are pixels. Widgets made here are stretched over their parent unless placed. Texts
// looked up by key read "<key>" for the keys the test translates with Translate.
struct ScreensTestApp : GameTestApp {
    ScreensTestApp() {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)},
                                           {"localizationCsvFile", engine::Value("Localization")}});
        engine::Resources::add("Localization", "Key,English\n");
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

    // Every key given reads as "<key>" in the player's language.
    void Translate(const std::vector<std::string>& keys) {
        std::string table = "Key,English\n";
        for (const auto& key : keys) table += key + ",<" + key + ">\n";
        Larkspan::LocalizationHelper::UpdateCsv(table);
    }

    void Frames(int n) { app.runFrames(n); }
    // Frames of the nominal length covering `seconds` of game time.
    void Seconds(double seconds) { app.runFrames(static_cast<int>(seconds / engine::testing::TestApp::kFrame + 0.5)); }

    engine::SceneObject* canvasObject = nullptr;
};

}  // namespace game_testing
