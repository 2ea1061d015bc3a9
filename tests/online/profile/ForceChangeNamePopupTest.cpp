#include "online/profile/ForceChangeNamePopup.h"

#include "engine/core/SceneObject.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/RectTransform.h"
#include "framework/flight/FlightTableData.h"
#include "framework/save/SaveDataHelper.h"
#include "online/profile/ForbiddenWordsManager.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

namespace Larkspan {
namespace {

struct ForceChangeNamePopupTest : ::testing::Test {
    engine::testing::TestApp app;
    ForceChangeNamePopupTest() { testing::UseEnvironment(); }

    ForceChangeNamePopup* Popup() {
        engine::SceneObject* object = engine::SceneObject::create("ForceChangeNamePopup");
        object->addComponent<engine::RectTransform>();
        auto* popup = object->addComponent<ForceChangeNamePopup>();
        engine::SceneObject* field = engine::SceneObject::create("Name", object);
        field->addComponent<engine::RectTransform>();
        popup->nameInputField = field->addComponent<engine::InputField>();
        return popup;
    }
};

TEST_F(ForceChangeNamePopupTest, AcceptedNames) {
    struct Case {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {{"Ana", true}, {"  Ana  ", true}, {"", false}, {"   ", false},
                          {"abcdefghijklmnop", true}, {"abcdefghijklmnopq", false}, {"\xC3\xA9t\xC3\xA9", true}};
    for (const Case& c : cases) EXPECT_EQ(ForceChangeNamePopup::IsAcceptedName(c.name), c.accepted) << "'" << c.name << "'";
}

TEST_F(ForceChangeNamePopupTest, ANameTheWordFilterMasksIsRefused) {
    FlightTableData table("ForbiddenWords", "pk_id");
    table.AddData("pk_id=1;word=bad;");
    ForbiddenWordsManager::Instance().Parse(&table);
    EXPECT_FALSE(ForceChangeNamePopup::IsAcceptedName("  b4d  "));
    EXPECT_FALSE(ForceChangeNamePopup::IsAcceptedName("Mr Bad"));
    EXPECT_TRUE(ForceChangeNamePopup::IsAcceptedName("bid"));
}

TEST_F(ForceChangeNamePopupTest, SavingANameRunsTheWaitingActionsOnceAndStoresIt) {
    ForceChangeNamePopup* popup = Popup();
    engine::Handle<engine::SceneObject> object(&popup->sceneObject());
    int runs = 0;
    engine::ScopedConnection waiting = ForceChangeNamePopup::OnChangedName().connect([&] { ++runs; });
    popup->nameInputField->setText("   ");
    popup->OnClickSave();
    EXPECT_EQ(runs, 0) << "a blank name is refused";
    popup->nameInputField->setText(" Ana ");
    popup->OnClickSave();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(engine::Settings::getString(ForceChangeNamePopup::PROFILE_NAME_KEY), "Ana");
    EXPECT_TRUE(SaveDataHelper::Instance().GetBool(ForceChangeNamePopup::HAS_FORCED_CHANGE_NAME, false));
    app.runFrames(1);
    EXPECT_FALSE(object);
    EXPECT_FALSE(waiting.connected()) << "run once, then cleared";
}

TEST_F(ForceChangeNamePopupTest, ClosingWithoutANameDropsTheWaitingActions) {
    ForceChangeNamePopup* popup = Popup();
    int runs = 0;
    engine::ScopedConnection waiting = ForceChangeNamePopup::OnChangedName().connect([&] { ++runs; });
    popup->OnClickClose();
    app.runFrames(1);
    EXPECT_FALSE(waiting.connected());
    ForceChangeNamePopup* next = Popup();
    next->nameInputField->setText("Bo");
    next->OnClickSave();
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace Larkspan
