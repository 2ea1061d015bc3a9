#include "mantle/Objects/SceneLord.h"

#include <gtest/gtest.h>

#include "mantle/Attributes/InspectorAttributes.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

class SceneLordTest : public Testing::RuntimeFixture {};

TEST_F(SceneLordTest, OneLoadAtATimeWarnsOnceForOthers) {
    const int other = engine::SceneRegistry::indexOf("Other");
    const int test = engine::SceneRegistry::indexOf("Test");
    SceneLord::LoadScene(other);
    EXPECT_EQ(SceneLord::CurrentLoad(), other);
    SceneLord::LoadScene(test);
    SceneLord::LoadScene(test);
    SceneLord::LoadScene(other);  // the running one: nothing at all
    EXPECT_EQ(capture->count("Already loading scene #" + std::to_string(other) + ", can't queue another one!"), 1);
    Frames(1);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Other");
    EXPECT_EQ(SceneLord::CurrentLoad(), -1);
    Frames(2);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Other") << "the refused load never ran";
}

TEST(InspectorAttributes, AutoCreatePathsFollowAssetAssumptions) {
    EXPECT_EQ(AutoCreateAssetAttribute("Data/Config").Path.value_or("absent"), "Assets/Data/Config.asset");
    EXPECT_EQ(AutoCreateAssetAttribute(true).Path.value_or("absent"), "");
    EXPECT_FALSE(AutoCreateAssetAttribute(false).Path.has_value());
    FoldoutGroupAttribute group("Ads", true);
    EXPECT_EQ(group.GroupId, "Ads");
    EXPECT_TRUE(group.StartExpanded);
}

}  // namespace
}  // namespace Larkspan::Mantle
