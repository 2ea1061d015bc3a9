/*
 * Checks how component and asset singletons register, give way and leave. Enabling an instance
 * registers it: with no current one it takes the place, a replaceable current is destroyed in its
 * favour, and otherwise the newcomer destroys itself. Disabling frees the place unless the
 * instance counts as valid while disabled.
 */
#include "mantle/Abstract/AssetSingleton.h"
#include "mantle/Abstract/MComponentSingleton.h"

#include <gtest/gtest.h>

#include <string>

#include "mantle/Static/EngineObjects.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {

struct Jukebox : MComponentSingleton<Jukebox> {
    void MakeReplaceable() { m_IsReplaceable = true; }
};
struct Ledger : AssetSingleton<Ledger> {};

namespace {

class SingletonTest : public Testing::RuntimeFixture {
protected:
    // Adds the component to an inactive object so that the replaceable flag is set before
    // activation registers it.
    static Jukebox* Spawn(const char* name, bool replaceable = false) {
        auto* object = engine::SceneObject::create(name);
        object->setActive(false);
        auto* box = object->addComponent<Jukebox>();
        if (replaceable) box->MakeReplaceable();
        object->setActive(true);
        return box;
    }
};

TEST_F(SingletonTest, NewcomerLosesToANonReplaceableCurrent) {
    Jukebox* first = Spawn("First");
    Jukebox* second = Spawn("Second");
    EXPECT_EQ(Jukebox::Current(), first);
    // The loser is only marked for destruction here; the frame below removes it and must not
    // disturb the winner.
    EXPECT_TRUE(second->sceneObject().destroyPending());
    Frames(1);
    EXPECT_EQ(Jukebox::Current(), first);
}

TEST_F(SingletonTest, ReplaceableCurrentMakesWay) {
    // A handle is used because the first instance is destroyed during the frame, after which a raw
    // pointer could not be asked.
    engine::Handle<Jukebox> first(Spawn("First", true));
    Jukebox* second = Spawn("Second");
    EXPECT_EQ(Jukebox::Current(), second);
    Frames(1);
    EXPECT_FALSE(first.alive());
    EXPECT_EQ(Jukebox::Instance(), second);
}

TEST_F(SingletonTest, DisabledInstanceLeavesAndReturnsWithoutRefiring) {
    RunUntilRunner();
    Jukebox* box = Spawn("Box");
    int fired = 0;
    box->setEnabled(false);
    EXPECT_EQ(Jukebox::Current(), nullptr);
    EXPECT_FALSE(Jukebox::IsActive());
    box->setEnabled(true);
    EXPECT_EQ(Jukebox::Current(), box);

    Jukebox* fresh = nullptr;
    // Clears the place first, so that the fresh instance meets no rival when it registers.
    box->setEnabled(false);
    engine::Object::destroyImmediate(&box->sceneObject());
    auto* object = engine::SceneObject::create("Fresh");
    object->setActive(false);
    fresh = object->addComponent<Jukebox>();
    // The event is switched on and given its listener while the object is inactive, because
    // registration on activation is what fires it.
    fresh->OnFirstInitialized().SetEnabled(true);
    fresh->OnFirstInitialized().SetRunsGlobally(true);
    fresh->OnFirstInitialized().AddListener([&] { ++fired; });
    object->setActive(true);
    // Leaving and returning registers the instance a second time, which must not raise the count
    // above 1.
    fresh->setEnabled(false);
    fresh->setEnabled(true);
    Frames(2);
    EXPECT_EQ(fired, 1) << "fired once for the first registration, not again";
}

TEST_F(SingletonTest, ValidWhileDisabledStaysCurrent) {
    Jukebox* box = Spawn("Box");
    box->SetValidWhileDisabled(true);
    box->setEnabled(false);
    EXPECT_EQ(Jukebox::Current(), box);
    EXPECT_TRUE(Jukebox::IsActive());
}

TEST_F(SingletonTest, GuaranteeCreatesANamedObject) {
    Jukebox* made = nullptr;
    EXPECT_TRUE(Jukebox::TryGuarantee(made));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->sceneObject().name(), "[Jukebox]");
    // With an instance present, TryGuarantee hands that one back, whereas TryCreate fails and
    // yields null.
    Jukebox* again = nullptr;
    EXPECT_TRUE(Jukebox::TryGuarantee(again));
    EXPECT_EQ(again, made);
    Jukebox* refused = nullptr;
    EXPECT_FALSE(Jukebox::TryCreate(refused));
    EXPECT_EQ(refused, nullptr);
    engine::Scene scene;
    EXPECT_TRUE(Jukebox::TryGetScene(scene));
    EXPECT_EQ(scene.name(), "Test");
    EXPECT_FALSE(EngineObjects::IsInPrefabAsset(made));
    made->ValidateInitialization(false);
    EXPECT_TRUE(capture->contains("Singleton registration validated."));
}

TEST_F(SingletonTest, AssetSingletonsRegisterOnLoad) {
    Ledger* first = nullptr;
    EXPECT_TRUE(Ledger::TryGuarantee(first));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "Ledger");
    EXPECT_TRUE(Ledger::IsActive());

    Ledger* second = nullptr;
    // Creation itself succeeds, so the result is true, but the pointer is null because the new
    // asset lost to the current one.
    EXPECT_TRUE(Asset::TryCreate(second, "Ledger 2"));
    EXPECT_EQ(second, nullptr) << "the newcomer destroyed itself on enable";
    EXPECT_EQ(Ledger::Current(), first);

    // From here the current asset gives way: the third takes its place and the first is destroyed.
    first->SetReplaceable(true);
    Ledger* third = nullptr;
    EXPECT_TRUE(Asset::TryCreate(third, "Ledger 3"));
    EXPECT_EQ(Ledger::Current(), third);
    EXPECT_FALSE(first->alive());
    third->Disable();
    EXPECT_FALSE(Ledger::IsActive());
    EXPECT_FALSE(third->IsRequiredOnLaunch());
}

}  // namespace
}  // namespace Larkspan::Mantle
