/*
 * Checks that switching a canvas group on or off reaches the widgets below it, in tree order, and
 * that doing so allocates nothing once everything has been shown. Widgets that write their changes
 * to a shared journal make the order visible. One of them switches off an inner group during the
 * outer group's notice, which tests a notice nested in another. The second test counts allocations
 * over the same kind of change.
 */
#include "engine/ui/CanvasGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Selectable.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/UiFixture.h"

namespace engine {
namespace {

using testing::UiFixture;

// Notes each change of state; one of them, on turning disabled, switches off a group below it,
// so that group tells its widgets from inside the outer group's notice.
struct NotedWidget : Selectable {
    // Null until the test sets it, so a transition that happens while the component is being added
    // is not noted.
    std::vector<std::string>* journal = nullptr;
    CanvasGroup* switchesOff = nullptr;
    void doStateTransition(SelectionState state, bool instant) override {
        Selectable::doStateTransition(state, instant);
        if (!journal) return;
        // Every state other than Disabled is written as ":on". The line is written before the
        // inner group is switched off, so a widget's own entry precedes those it causes.
        journal->push_back(sceneObject().name() + (state == SelectionState::Disabled ? ":off" : ":on"));
        if (state == SelectionState::Disabled && switchesOff) switchesOff->setInteractable(false);
    }
};

class CanvasGroupTest : public ::testing::Test, public UiFixture {
protected:
    NotedWidget* widget(const char* name, SceneObject* parent) {
        auto* w = panel(name, {50, 50}, {40, 40}, parent)->addComponent<NotedWidget>();
        w->journal = &journal;
        return w;
    }
    std::vector<std::string> journal;
};

TEST_F(CanvasGroupTest, AGroupTellsTheWidgetsBelowItInOrderAndANoticeInsideARefreshListsItsOwn) {
    SceneObject* outer = panel("outer", {500, 500}, {400, 400});
    auto* outerGroup = outer->addComponent<CanvasGroup>();
    NotedWidget* first = widget("first", outer);
    SceneObject* inner = panel("inner", {100, 100}, {100, 100}, outer);
    auto* innerGroup = inner->addComponent<CanvasGroup>();
    widget("second", inner);
    widget("third", inner);
    SceneObject* hidden = panel("hidden", {10, 10}, {10, 10}, outer);
    NotedWidget* asleep = widget("asleep", hidden);
    hidden->setActive(false);
    widget("last", outer);
    first->switchesOff = innerGroup;
    // Lets the new tree settle, so that the journal cleared next holds nothing but the changes
    // under test.
    app.runFrames(1);
    journal.clear();

    outerGroup->setInteractable(false);
    // The first widget's notice turns the inner group off, which tells second and third; the outer
    // group then goes on to last. Second and third appear once although both groups cover them,
    // and the inactive widget is left out.
    EXPECT_EQ(journal, (std::vector<std::string>{"first:off", "second:off", "third:off", "last:off"}));
    EXPECT_FALSE(innerGroup->interactable());

    journal.clear();
    outerGroup->setInteractable(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"first:on", "last:on"})) << "the inner group still holds its own";
    journal.clear();
    hidden->setActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"asleep:on"})) << "first told on its own enable";
    EXPECT_EQ(asleep->currentState(), Selectable::SelectionState::Normal);
}

TEST_F(CanvasGroupTest, TellingWidgetsAndAskingThroughGroupsTakeNoMemoryOnceShown) {
    if (!testing::AllocationCount::kAvailable) GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
    SceneObject* screen = panel("screen", {500, 500}, {400, 400});
    auto* group = screen->addComponent<CanvasGroup>();
    SceneObject* row = panel("row", {100, 100}, {100, 100}, screen);
    row->addComponent<CanvasGroup>();
    std::vector<Selectable*> widgets;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        widgets.push_back(panel(name, {50, 50}, {40, 40}, row)->addComponent<Selectable>());
    app.runFrames(1);
    // One round off and on before counting lets any storage that is kept for reuse grow to its
    // size.
    group->setInteractable(false);
    group->setInteractable(true);
    // Starts at a value that fails the check, so a count that was not taken cannot pass as 0.
    int allocations = -1;
    bool interactable = false;
    {
        // The scope holds just the calls being measured; the expectations stay outside because
        // they may allocate themselves.
        testing::AllocationCount count;
        group->setInteractable(false);
        group->setInteractable(true);
        interactable = widgets.back()->isInteractable();
        allocations = count.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(interactable);
    for (Selectable* w : widgets) EXPECT_EQ(w->currentState(), Selectable::SelectionState::Normal);
}

}  // namespace
}  // namespace engine
