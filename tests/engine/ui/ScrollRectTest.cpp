#include "engine/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/ui/RecyclingListView.h"
#include "engine/ui/RectMask.h"
#include "tests/support/UiFixture.h"

namespace engine {
namespace {

using testing::UiFixture;

class ScrollRectTest : public ::testing::Test, public UiFixture {
protected:
    // A 400 x 600 viewport at the centre of the screen (x 340..740, y 660..1260).
    ScrollRect* makeScroll(Vector2 contentSize) {
        view = panel("view", {540, 960}, {400, 600});
        view->addComponent<Image>();
        view->addComponent<RectMask>();
        scroll = view->addComponent<ScrollRect>();
        SceneObject* c = SceneObject::create("content", view);
        content = c->addComponent<RectTransform>();
        content->setAnchorMin({0, 1});
        content->setAnchorMax({0, 1});
        content->setPivot({0, 1});
        content->setSizeDelta(contentSize);
        scroll->setContent(content);
        scroll->onValueChanged().connect([this](Vector2 p) { changes.push_back(p); });
        return scroll;
    }
    SceneObject* view = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<Vector2> changes;
};

TEST_F(ScrollRectTest, TheNormalisedPositionReadsAndPlacesTheContent) {
    makeScroll({1200, 1800});
    app.step();
    // Content's upper-left at the view's upper-left: left edge, top.
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().x, 0);
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 1);

    struct Case {
        Vector2 set;
        Vector2 wantAnchored;
    };
    const Case cases[] = {
        {{0.5f, 1}, {-400, 0}},
        {{1, 0}, {-800, 1200}},
        {{0, 0.5f}, {0, 600}},
    };
    for (const auto& c : cases) {
        scroll->setNormalizedPosition(c.set);
        EXPECT_NEAR(content->anchoredPosition().x, c.wantAnchored.x, 1e-2);
        EXPECT_NEAR(content->anchoredPosition().y, c.wantAnchored.y, 1e-2);
        EXPECT_NEAR(scroll->normalizedPosition().x, c.set.x, 1e-4);
        EXPECT_NEAR(scroll->normalizedPosition().y, c.set.y, 1e-4);
    }
    // The listeners hear the last position once, after the frame's updates.
    EXPECT_TRUE(changes.empty());
    app.step();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].y, 0.5f, 1e-4);
    app.step();
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ScrollRectTest, ADragScrollsAlongTheAllowedAxisAndClampedContentStaysInside) {
    makeScroll({400, 1800});
    scroll->setHorizontal(false);
    scroll->setMovementType(ScrollRect::MovementType::Clamped);
    scroll->setInertia(false);
    app.step();
    // Dragging up by 300 px shows what lies below: the content moves up. The drag counts from
    // where it began, past the threshold.
    auto dragBy = [&](float from, float by) {
        int64_t f = app.input().nextFrame();
        app.input().press({540, from}, f);
        app.input().move({540, from + (by > 0 ? 12 : -12)}, f + 1);
        app.input().move({540, from + (by > 0 ? 12 : -12) + by}, f + 2);
        app.input().release(f + 3);
        app.runFrames(4);
    };
    dragBy(800, 300);
    EXPECT_NEAR(content->anchoredPosition().y, 300, 1e-2);
    EXPECT_NEAR(content->anchoredPosition().x, 0, 1e-2);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.75f, 1e-3);
    ASSERT_FALSE(changes.empty());
    EXPECT_NEAR(changes.back().y, 0.75f, 1e-3);

    // Dragged far down, it stops at the top; far up, at the bottom.
    dragBy(1200, -500);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-2);
    dragBy(700, 550);
    dragBy(700, 550);
    dragBy(700, 550);
    EXPECT_NEAR(content->anchoredPosition().y, 1200, 1e-2);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0, 1e-3);
}

TEST_F(ScrollRectTest, TheWheelOverTheViewScrollsItsAxisAndStopsAtTheEnds) {
    makeScroll({400, 1800});
    scroll->setHorizontal(false);
    // Elastic content too: the wheel never carries it past an end.
    scroll->setMovementType(ScrollRect::MovementType::Elastic);
    // The wheel over a cell of the content reaches the list above it.
    image("cell", {200, 1700}, {300, 150}, &content->sceneObject());
    app.step();
    struct Case {
        Vector2 at;
        Vector2 steps;
        float wantY;
    };
    const Case cases[] = {
        {{540, 1160}, {0, -1}, 100},    // toward the user: what lies below comes up
        {{540, 960}, {0, -2.5f}, 350},  // a touchpad's part steps
        {{540, 960}, {0, 1}, 250},      // away: back up
        {{540, 960}, {1, 0}, 150},      // a sideways turn scrolls the one axis there is
        {{100, 100}, {0, -1}, 150},     // outside the view nothing moves
        {{540, 960}, {0, -40}, 1200},   // held at the bottom
        {{540, 960}, {0, 40}, 0},       // and at the top
    };
    for (const Case& c : cases) {
        app.input().wheel(c.at, c.steps, app.input().nextFrame());
        app.step();
        EXPECT_NEAR(content->anchoredPosition().y, c.wantY, 1e-2) << c.at.x << "," << c.at.y << " " << c.steps.y;
        EXPECT_NEAR(content->anchoredPosition().x, 0, 1e-2);
    }
    ASSERT_FALSE(changes.empty());
    EXPECT_NEAR(changes.back().y, 1, 1e-3) << "the listeners hear the wheel's moves";
}

TEST_F(ScrollRectTest, OnASidewaysListTurningTheWheelTowardTheUserShowsWhatLiesToTheRight) {
    makeScroll({1200, 600});
    scroll->setVertical(false);
    scroll->setMovementType(ScrollRect::MovementType::Clamped);
    scroll->setScrollSensitivity(400);
    app.step();
    app.input().wheel({540, 960}, {0, -1}, app.input().nextFrame());
    app.step();
    EXPECT_NEAR(content->anchoredPosition().x, -400, 1e-2);
    EXPECT_NEAR(scroll->normalizedPosition().x, 0.5f, 1e-3);
    app.input().wheel({540, 960}, {-0.5f, 0}, app.input().nextFrame());
    app.step();
    EXPECT_NEAR(content->anchoredPosition().x, -200, 1e-2);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-2);
}

TEST_F(ScrollRectTest, AfterAFlingTheContentGlidesOnAndAnElasticOneComesBack) {
    makeScroll({400, 6000});
    scroll->setHorizontal(false);
    app.step();
    app.input().drag({540, 700}, {540, 1200}, app.input().nextFrame(), 5);
    app.runFrames(7);
    float released = content->anchoredPosition().y;
    EXPECT_GT(scroll->velocity().y, 0);
    app.runFrames(10);
    EXPECT_GT(content->anchoredPosition().y, released);
    app.runFrames(600);
    EXPECT_EQ(scroll->velocity().y, 0);

    // Pulled past the top, an elastic content goes back to it.
    scroll->setNormalizedPosition({0, 1});
    scroll->setInertia(false);
    app.input().drag({540, 1200}, {540, 900}, app.input().nextFrame(), 3);
    app.runFrames(5);
    EXPECT_LT(content->anchoredPosition().y, -1);
    app.runFrames(60);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5);
}

struct NameRow : ListViewRow {
    std::vector<std::string>* log = nullptr;
    std::string shown;
    void updateItemData(const std::any& item) override {
        const auto* name = std::any_cast<std::string>(&item);
        if (!name) return;
        shown = *name;
        sceneObject().setActive(true);
        if (log) log->push_back("show " + *name);
    }
    void hide() override {
        if (log) log->push_back("hide " + shown);
        sceneObject().setActive(false);
    }
};

TEST_F(ScrollRectTest, TheRecyclingListMakesOnlyTheRowsInViewAndHandsThemOnAsItScrolls) {
    makeScroll({400, 0});
    scroll->setHorizontal(false);
    scroll->setMovementType(ScrollRect::MovementType::Clamped);
    std::vector<std::string> log;
    SceneObject* templ = panel("row template", {0, 0}, {400, 100});
    templ->addComponent<NameRow>()->log = &log;
    templ->setActive(false);
    auto* list = view->addComponent<RecyclingListView>();
    list->setRowTemplate(templ);

    std::vector<std::any> items;
    for (int i = 0; i < 100; ++i) items.emplace_back("player " + std::to_string(i));
    items.emplace_back(42);  // a kind the row does not draw
    list->addItems(std::move(items));
    app.step();
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 10100);
    EXPECT_EQ(list->rowObjectCount(), 6u);  // rows 0..5 touch the 600 px view
    auto rows = list->visibleRows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(static_cast<NameRow*>(rows[0])->shown, "player 0");
    EXPECT_EQ(static_cast<NameRow*>(rows[5])->shown, "player 5");

    // Scrolled by 250: rows 2..8 are in view, handed on from the rows that left.
    log.clear();
    content->setAnchoredPosition({0, 250});
    app.step();
    rows = list->visibleRows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.front()->itemIndex(), 2);
    EXPECT_EQ(rows.back()->itemIndex(), 8);
    EXPECT_EQ(list->rowObjectCount(), 7u);
    EXPECT_EQ(log, (std::vector<std::string>{"show player 6", "show player 7", "show player 8"}));

    // The row of each item sits where the item belongs.
    EXPECT_NEAR(rows.front()->getComponent<RectTransform>()->anchoredPosition().y, -200, 1e-3);

    // At the end: the last item is handed to a row, which ignores it (it is no name).
    scroll->setNormalizedPosition({0, 0});
    app.step();
    rows = list->visibleRows();
    EXPECT_EQ(rows.back()->itemIndex(), 100);
    EXPECT_EQ(static_cast<NameRow*>(rows[rows.size() - 2])->shown, "player 99");

    // Clearing hides every row.
    log.clear();
    list->clear();
    EXPECT_TRUE(list->visibleRows().empty());
    EXPECT_EQ(log.size(), rows.size());
    for (auto& line : log) EXPECT_EQ(line.rfind("hide", 0), 0u);
}

}  // namespace
}  // namespace engine
