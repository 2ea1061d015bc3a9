#include "engine/device/Device.h"
#include "engine/io/Files.h"
#include "engine/io/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/core/GlobalContext.h"
#include "game/meta/GameCurrencyManager.h"
#include "online/crosspromo/CrossPromoFlightTable.h"
#include "online/crosspromo/CrossPromoHelperBase.h"
#include "online/crosspromo/CrosspromoVideoPanel.h"
#include "tests/engine/support/Mp4Fixture.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/screens/support/ScreensFixture.h"
#include "tests/game/support/LiveEventFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using screens_testing::ScreensFixture;

namespace {

// Where an object shows on the screen, in pixels: an image's rectangle; a text's lines (its
// preferred size, placed in its rectangle by its alignment and kept inside it); of an object with
// neither, what its shown children show together. Empty when nothing of it is shown.
struct Shape {
    bool shown = false;
    engine::Rect rect;
    void add(const engine::Rect& r) {
        if (!shown) {
            rect = r;
            shown = true;
            return;
        }
        rect = engine::Rect::fromMinMax({std::min(rect.x, r.x), std::min(rect.y, r.y)}, {std::max(rect.xMax(), r.xMax()), std::max(rect.yMax(), r.yMax())});
    }
};

engine::Rect OnScreen(const engine::RectGeometry& geometry, const engine::Rect& local) {
    const engine::Vector2 a = geometry.screenPoint(local.min()), b = geometry.screenPoint(local.max());
    return engine::Rect::fromMinMax({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
}

engine::Rect TextLines(const engine::Text& text, const engine::RectGeometry& geometry) {
    const engine::Rect box = geometry.local;
    const float w = std::min(text.preferredWidth(), box.width), h = std::min(text.preferredHeight(), box.height);
    const int anchor = static_cast<int>(text.alignment());
    const float across = static_cast<float>(anchor % 3) * 0.5f;  // left, centre, right
    const float down = static_cast<float>(anchor / 3) * 0.5f;    // upper, middle, lower
    const float x = box.x + (box.width - w) * across;
    const float y = box.yMax() - h - (box.height - h) * down;
    return OnScreen(geometry, {x, y, w, h});
}

Shape Visible(const engine::SceneObject* object) {
    Shape shape;
    if (!object || !object->activeInHierarchy()) return shape;
    const auto* rt = object->getComponent<engine::RectTransform>();
    const auto* text = object->getComponent<engine::Text>();
    const auto* image = object->getComponent<engine::Image>();
    if (rt && text && text->enabled() && !text->visibleText().empty()) {
        shape.add(TextLines(*text, engine::rectGeometry(*rt)));
        return shape;
    }
    if (rt && image && image->enabled() && image->color().a > 0) {
        shape.add(engine::rectGeometry(*rt).screenBounds());
        return shape;
    }
    for (const engine::SceneObject* child : object->children()) {
        const Shape part = Visible(child);
        if (part.shown) shape.add(part.rect);
    }
    return shape;
}

std::string Describe(const engine::Rect& r) {
    std::ostringstream out;
    out << "[" << r.x << ".." << r.xMax() << " x " << r.y << ".." << r.yMax() << "]";
    return out.str();
}

struct ScreenSize {
    int width, height;
    friend void PrintTo(const ScreenSize& s, std::ostream* out) { *out << s.width << "x" << s.height; }
};

void ExpectApart(const char* what, const engine::SceneObject* a, const engine::SceneObject* b) {
    const Shape first = Visible(a), second = Visible(b);
    ASSERT_TRUE(first.shown && second.shown) << what << ": both are shown";
    EXPECT_FALSE(first.rect.overlaps(second.rect)) << what << ": " << Describe(first.rect) << " and " << Describe(second.rect);
    // On the screen, each of them whole.
    const engine::ScreenInfo screen = engine::Device::screen();
    for (const Shape& s : {first, second})
        EXPECT_TRUE(s.rect.x >= 0 && s.rect.y >= 0 && s.rect.xMax() <= static_cast<float>(screen.width) &&
                    s.rect.yMax() <= static_cast<float>(screen.height))
            << what << ": " << Describe(s.rect) << " leaves the screen";
}

struct MenuLayoutTest : ScreensFixture, ::testing::WithParamInterface<ScreenSize> {
    // A button of the menu's by its object's name.
    engine::SceneObject* Button(const std::string& name) { return Menu().menuObject->findChild(name); }
};

// The menu with the event's banner and a promotion whose video can play.
struct MenuLayoutWithEventTest : game_testing::LiveEventFixture, ::testing::WithParamInterface<ScreenSize> {};

// The menu as a developer sees it (the debug button up), at the reference size and at a wider
// and a taller screen: the gem counter clear of the leaderboard's star, the debug button clear of
// the title, and the HUD's gem counter clear of the level's discs and the score once a game runs.
TEST_P(MenuLayoutTest, TheMenusAndHudsItemsDoNotOverlap) {
    engine::Device::setScreen({.width = GetParam().width, .height = GetParam().height});
    Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
    // A wallet of many digits, the widest the counter shows.
    GameCurrencyManager::SetCurrencyAmount(999999);
    BootPlain();
    Frames(2);
    engine::Canvas::forceUpdateCanvases();
    engine::SceneObject* star = Button("Leaderboard");
    ASSERT_NE(star, nullptr);
    ASSERT_TRUE(Shown(Menu().debugButton));
    ExpectApart("gems and star", Menu().diamond.get(), star);
    ExpectApart("debug button and title", Menu().debugButton.get(), Menu().gameTitleObject.get());
    ExpectApart("gems and settings", Menu().diamond.get(), Button("Setting"));
    ExpectApart("debug button and star", Menu().debugButton.get(), star);
    StartGame();
    // The HUD has come in.
    Seconds(2);
    engine::Canvas::forceUpdateCanvases();
    ASSERT_TRUE(Shown(Menu().levelProgress));
    ExpectApart("gems and the level's discs", Menu().diamond.get(), Menu().levelProgress.get());
    ExpectApart("gems and score", Menu().diamond.get(), &Hub().scoreText->sceneObject());
}

// The banner sits clear of the prompt, the worn skin, the promotion tile, the challenge's side
// button and the level select, and whole on the screen.
TEST_P(MenuLayoutWithEventTest, TheEventsBannerLeavesTheMenusItemsClear) {
    engine::Device::setScreen({.width = GetParam().width, .height = GetParam().height});
    Switch("enableLiveEventButton", true);
    Switch("enableLiveEventBanner", true);
    Switch("enableLiveEventPopup", true);
    Switch("EnableCrossPromo", true);
    Switch("enableDailyChallenge", true);
    Larkspan::GlobalContext::Environment().enableCrossPromoHelper = true;
    engine::Resources::add("crossPromoFlight",
                           R"({"result":{"flight":1,"lastUpdateHash":"h","summaryData":[{"dataType":"games","dataValue":)"
                           R"("appName=com.a;title=Game A;frequency=1;type=0;videoUrl=http%3A%2F%2Fv.test%2Fa.mp4;"}]}})");
    PlayerPrefsProperties::SetUserHighestLevel(2);
    Larkspan::CrossPromoHelper::Instance().Init();
    const auto& promotions = Larkspan::CrossPromoFlightTable::Instance().CrossPromoDataList();
    ASSERT_EQ(promotions.size(), 1u);
    ASSERT_TRUE(engine::Files::writeText(*promotions[0]->VideoFilePath, engine::testing::mp4(1000, 4000)));
    Begin(game_testing::Utc(2026, 3, 3, 12));
    ASSERT_TRUE(RunUntil([this] { return Menu().liveEventBanner && Shown(Menu().liveEventBanner); }, 120));
    Frames(3);
    engine::Canvas::forceUpdateCanvases();
    ASSERT_TRUE(Menu().crosspromo);
    const engine::SceneObject* banner = Menu().liveEventBanner.get();
    ExpectApart("banner and prompt", banner, Menu().tapToPlayObject.get());
    ExpectApart("banner and worn skin", banner, Menu().menuObject->findChild("Skin"));
    ExpectApart("banner and promotion tile", banner, &Menu().crosspromo->sceneObject());
    ExpectApart("banner and challenge button", banner, Menu().dailyChallengeButton.get());
    ExpectApart("banner and level select", banner, Menu().menuObject->findChild("LevelSelect"));
}

const auto kScreenSizes = ::testing::Values(ScreenSize{1080, 1920}, ScreenSize{1440, 1920}, ScreenSize{1080, 2400});
const auto kSizeName = [](const auto& info) { return std::to_string(info.param.width) + "x" + std::to_string(info.param.height); };
INSTANTIATE_TEST_SUITE_P(Screens, MenuLayoutTest, kScreenSizes, kSizeName);
INSTANTIATE_TEST_SUITE_P(Screens, MenuLayoutWithEventTest, kScreenSizes, kSizeName);

}  // namespace
