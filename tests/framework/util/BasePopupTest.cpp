/*
 * Checks how a popup template makes working copies of itself, runs a button's action and then
 * hides or destroys the copy. The fixture boots the app and builds a parent object and a template;
 * each test creates copies from that template. Settings made on the template have to come before
 * CreatePopup, as the copy takes them over at that point.
 */
#include "framework/util/BasePopup.h"

#include "engine/core/SceneObject.h"
#include "engine/testing/TestApp.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

namespace Larkspan {
namespace {

// Looks the parent up by name on each call and gives null when there is no such object.
class TestPopup : public BasePopup {
public:
    engine::Transform* GetParentTransform() override {
        engine::SceneObject* ui = engine::SceneObject::find("UI");
        return ui ? &ui->transform() : nullptr;
    }
};

class BasePopupTest : public ::testing::Test {
protected:
    BasePopupTest() {
        testing::UseEnvironment();
        app.boot();
        ui = engine::SceneObject::create("UI");
        // Parent and template both stand away from the origin, so a copy at local zero shows that
        // its position was really reset.
        ui->transform().setPosition({5, 0, 0});
        auto* templateObject = engine::SceneObject::create("Popup Template");
        templateObject->transform().setPosition({1, 2, 3});
        popupTemplate = templateObject->addComponent<TestPopup>();
    }
    engine::testing::TestApp app;
    engine::SceneObject* ui = nullptr;
    TestPopup* popupTemplate = nullptr;
};

TEST_F(BasePopupTest, CreatePopupPlacesACopyUnderTheParentAtItsOrigin) {
    BasePopup* popup = popupTemplate->CreatePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup, popupTemplate);
    EXPECT_EQ(popup->sceneObject().parent(), ui);
    // Keeping the template's local position would give (1, 2, 3), and keeping its place in the
    // world would give (-4, 2, 3) under a parent at (5, 0, 0).
    EXPECT_EQ(popup->transform().localPosition(), (engine::Vector3{0, 0, 0}));
}

TEST_F(BasePopupTest, ButtonsRunTheirActionThenHideAndKeepTheActions) {
    struct Case {
        const char* label;
        // A member pointer lets one loop body press each of the three buttons.
        void (BasePopup::*click)();
        int accepts, cancels, closes;
    };
    const Case cases[] = {
        {"accept", &BasePopup::OnClickAccept, 1, 0, 0},
        {"cancel", &BasePopup::OnClickCancel, 0, 1, 0},
        {"close", &BasePopup::OnClickClose, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        int accepts = 0, cancels = 0, closes = 0;
        BasePopup* popup = popupTemplate->CreatePopup();
        popup->InitAction([&] { ++accepts; }, [&] { ++cancels; }, [&] { ++closes; });
        (popup->*c.click)();
        EXPECT_FALSE(popup->sceneObject().activeSelf());
        popup->sceneObject().setActive(true);
        (popup->*c.click)();  // shown again: the action runs again
        // Two clicks were made, so the matching counter reads 2 and the others 0.
        EXPECT_EQ(accepts, 2 * c.accepts);
        EXPECT_EQ(cancels, 2 * c.cancels);
        EXPECT_EQ(closes, 2 * c.closes);
    }
}

TEST_F(BasePopupTest, HidingDestroysOnlyWhenTheTemplateAsksForIt) {
    BasePopup* kept = popupTemplate->CreatePopup();
    kept->InitAction(nullptr, nullptr, nullptr);
    // The handle turns false once its object is destroyed, so it can be tested where the raw
    // pointer could not.
    engine::Handle<engine::SceneObject> keptObject(&kept->sceneObject());
    kept->OnClickClose();  // no close action: still hides
    app.step();
    ASSERT_TRUE(keptObject);
    EXPECT_FALSE(keptObject->activeSelf());

    // Set on the template before copying; the earlier copy is not affected.
    popupTemplate->onHideAutoDestroy = true;
    BasePopup* gone = popupTemplate->CreatePopup();
    engine::Handle<engine::SceneObject> goneObject(&gone->sceneObject());
    gone->HidePopup();
    app.step();
    EXPECT_FALSE(goneObject);
}

}  // namespace
}  // namespace Larkspan
