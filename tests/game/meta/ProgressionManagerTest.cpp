#include "game/meta/ProgressionManager.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/AddressableLoadManager.h"
#include "tests/engine/support/ContentFixture.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

namespace {

struct ProgressionManagerTest : engine::testing::ContentFixture {
    ProgressionManager* skins = nullptr;
    void SetUp() override {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        catalogue(R"("ProgressionList": {"kind": "data", "file": "skins.json", "type": "ProgressionList"})");
        write("skins.json", R"({"progressions": [
            {"Id": 0, "NameKey": "Ball", "StrikeEffectKey": "Trail", "ComboEffectKey": "Fire"},
            {"Id": 12, "NameKey": "Cat", "StrikeEffectKey": "Paws", "ComboEffectKey": "Fire"},
            {"Id": 12, "NameKey": "Second cat"}, "not a skin", {"NameKey": "no id"}]})");
        Larkspan::GlobalContext::CreateGlobalContext();
        initialize();
        skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
    }
    bool Until(const std::function<bool()>& condition) {
        for (int i = 0; i < 600 && !condition(); ++i) app.step();
        return condition();
    }
};

TEST_F(ProgressionManagerTest, LoadsTheBuiltInListThenRunsTheCallbackAndLetsTheListGo) {
    EXPECT_EQ(ProgressionManager::Instance(), skins);
    EXPECT_EQ(skins->GetProgressionSetting(3), nullptr) << "no skin before the list";
    bool dressed = false;
    skins->LoadScriptables([&] { dressed = true; });
    ASSERT_TRUE(Until([&] { return dressed; }));
    ASSERT_EQ(skins->OrderedProgressionSettings().size(), 2u) << "the first record of an id stays";
    EXPECT_EQ(skins->GetProgressionSetting(12)->NameKey, "Cat");
    EXPECT_EQ(skins->GetProgressionSetting(99)->NameKey, "Ball") << "an unknown id gives the first skin";
    EXPECT_EQ(engine::Assets::referenceCount("ProgressionList"), 0);
}

TEST_F(ProgressionManagerTest, AWornSkinTheListNoLongerHasReadsAsTheDefault) {
    skins->SetCurrentUsedSkinIndex(44);
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 44) << "nothing to check against before the list";
    EXPECT_EQ(Larkspan::SaveDataHelper::Instance().GetInt("CurrentSelectedSkinId", 0), 44);
    bool done = false;
    skins->LoadScriptables([&] { done = true; });
    ASSERT_TRUE(Until([&] { return done; }));
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 0);
    skins->SetCurrentUsedSkinIndex(12);
    EXPECT_EQ(skins->CurrentUsedSkinProgressionSetting()->NameKey, "Cat");
    skins->SetCurrentSelectedSkinIndex(7);
    EXPECT_EQ(Larkspan::SaveDataHelper::Instance().GetInt("CurrentUsedSkinId", 0), 7) << "the keys are crosswise";
}

TEST_F(ProgressionManagerTest, AMissingListIsLoggedAndTheCallbackDoesNotRun) {
    skins->progressionListRefKey = "NoSuchList";
    engine::LogCapture log;
    bool called = false;
    skins->LoadScriptables([&] { called = true; });
    ASSERT_TRUE(Until([&] { return log.contains("The skin list NoSuchList could not be loaded"); }));
    EXPECT_FALSE(called);
    EXPECT_EQ(AddressableLoadManager::Instance().DataAssets().Find("NoSuchList"), nullptr);
}

}  // namespace
