#include "app/bot/TowerRun.h"

#include "ads/manager/AdsManager.h"
#include "engine/io/Files.h"
#include "engine/io/Resources.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/save/SaveKeys.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/screens/GameMenu.h"
#include "game/screens/UIController.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "game/tower/GameController.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// Which extreme every saved and remote number takes in a run.
enum class Extreme { IntMax, IntMin, NaN, Infinity, HugeText };

struct ExtremeValues {
    const char* name;
    Extreme kind;
    int integer;
    float real;
    // The remote cells' text.
    std::string cell;
};

std::string HugeText() { return std::string(64 * 1024, '9'); }

ExtremeValues ValuesOf(Extreme kind) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr float kHuge = std::numeric_limits<float>::max();
    switch (kind) {
        case Extreme::IntMax: return {"IntMax", kind, kMax, kHuge, "2147483647"};
        case Extreme::IntMin: return {"IntMin", kind, kMin, -kHuge, "-2147483648"};
        case Extreme::NaN: return {"NaN", kind, kMax, std::numeric_limits<float>::quiet_NaN(), "NaN"};
        case Extreme::Infinity: return {"Infinity", kind, kMin, std::numeric_limits<float>::infinity(), "Infinity"};
        case Extreme::HugeText: return {"HugeText", kind, kMax, kHuge, HugeText()};
    }
    return {"?", kind, 0, 0, "0"};
}

// Saved numbers the game keeps under fixed keys (the per-skin, per-task and per-event ones are
// reached by the pass over the whole save between levels).
const char* const kSavedInts[] = {
    "User_Level", "userHighestLevel", "Currency_Amount", "TotalDiamondGain", "CurrentLevelLockSkinProgress",
    "CurrentWinStreak", "HighestWinStreak", "TodayWinStreak", "Game_Count", "LeveCompleteCount",
    "LevelCompleteCountDaily", "SpeedUp", "LongerTurbo", "Invicible", "Rate_Me_Attempt", "Session_Count",
    "Success_Banner_Count", "TodayStraightPassLevelWithCombo", "AppOpenAdCount", "AppOpenAdCountToday",
    "IntervalProgress", "MultitaskCount", "MultitaskDay", "PendingRefundAmount", "playerScore", "playerBestScore",
    "challengeScore", "challengeBestScore", "lastCurrencyLevel", "LastLevelBeforeCurrency", "lastTotalPlatforms",
    "lastEventLevel", "lastChallengeLevel", "PLAY_DAY_COUNT", "lastLevelProgress", "lastPlatformIndex",
    "LiveEventBestScore0", "AdsWatchCount4", "CurrentUsedSkinId", "CurrentSelectedSkinId",
};
const char* const kSavedTexts[] = {"NextProgressionTime", "NextChallengeStart", "DailyMissionRefreshTime", "LastLoginDate"};

// Every remote number the game reads, beside those the shipped flight holds.
const char* const kRemoteRows[][2] = {
    {"GameConfig", "NormalLevelEndReward"},     {"GameConfig", "challengeRewardAmount"},
    {"GameConfig", "challengeSpeedMultiplier"}, {"GameConfig", "challengeTimeLimit"},
    {"GameConfig", "challengeRotateThreshold"}, {"GameConfig", "challengeRotateStartTimer"},
    {"GameConfig", "challengeRotateTimeInterval"}, {"GameConfig", "DailyChallengeMode"},
    {"GameConfig", "AppOpenAdCooldownSec"},     {"GameConfig", "adShowInterstitialDelay"},
    {"GameConfig", "TimeoutSwitchToIntSeconds"}, {"GameConfig", "loginLarkspanTimeout"},
    {"GameConfig", "SkinDisableCompensation"},  {"GameConfig", "lookDownCamera"},
    {"GameConfig", "LEDCheckMemorySize"},       {"BoosterConfig", "SpeedUpBoost"},
    {"BoosterConfig", "LongerTurboBoost"},      {"BoosterConfig", "InvicibleTimeSec"},
    {"BoosterConfig", "BoostEnable"},           {"BoosterConfig", "GameComplete"},
};

// The shipped flight with every number of every row at the extreme, joined by rows for the
// other remote numbers and app-open ads switched on (so the boot screen's wait is reached).
std::string ExtremeFlight(const ExtremeValues& extreme) {
    auto shipped = engine::Files::readText(engine::Files::join(test_support::shippedResources().string(), "flight.txt"));
    EXPECT_TRUE(shipped);
    auto reply = engine::Json::parse(shipped ? shipped.value : "{}");
    EXPECT_TRUE(reply);
    engine::Value root = reply ? reply.value() : engine::Value::map({});
    engine::ValueList rows;
    int changed = 0;
    for (const engine::Value& row : root["result"]["summaryData"].asList()) {
        const std::string* text = row["dataValue"].ifText();
        if (!text) continue;
        std::string out;
        std::size_t start = 0;
        while (start < text->size()) {
            std::size_t end = text->find(';', start);
            if (end == std::string::npos) end = text->size();
            const std::string pair = text->substr(start, end - start);
            const std::size_t eq = pair.find('=');
            std::string key = pair.substr(0, eq), value = eq == std::string::npos ? "" : pair.substr(eq + 1);
            const bool number = !value.empty() && value.find_first_not_of("-+.0123456789") == std::string::npos;
            if (number && key.rfind("pk_", 0) != 0) {
                value = extreme.cell;
                ++changed;
            }
            out += key + "=" + value + ";";
            start = end + 1;
        }
        rows.push_back(engine::Value::map({{"dataType", row["dataType"]}, {"dataValue", engine::Value(out)}}));
    }
    EXPECT_GT(changed, 20) << "the shipped flight's numbers";
    for (const auto& [table, key] : kRemoteRows)
        rows.push_back(engine::Value::map({{"dataType", engine::Value(table)},
                                           {"dataValue", engine::Value(std::string(table == std::string("GameConfig") ? "pk_name=" : "pk_id=") + key + ";value=" + extreme.cell +
                                                                       ";cost=" + extreme.cell + ";")}}));
    rows.push_back(engine::Value::map(
        {{"dataType", engine::Value("EnableFeatures")}, {"dataValue", engine::Value("pk_name=EnableAppOpenAds;value=True;")}}));
    engine::Value result = engine::Value::map({{"flight", engine::Value(1)},
                                               {"lastUpdateHash", engine::Value("h")},
                                               {"summaryData", engine::Value(std::move(rows))}});
    return R"({"status":"ok","timestamp":1700000000,"result":)" + engine::Json::write(result).value() + "}";
}

void SetExtremeNumber(Larkspan::SaveDataHelper& save, const std::string& key, bool real, const ExtremeValues& extreme) {
    if (extreme.kind == Extreme::HugeText)
        save.SetString(key, HugeText());
    else if (real)
        save.SetFloat(key, extreme.real);
    else
        save.SetInt(key, extreme.integer);
}

// Every number the save holds now at the extreme (and, for the huge text, every entry); how
// many numbers it held.
int DamageTheWholeSave(const ExtremeValues& extreme) {
    Larkspan::SaveDataHelper& save = Larkspan::SaveDataHelper::Instance();
    const engine::ValueMap* raw = save.DefaultSaveData().RawData();
    if (!raw) return 0;
    std::vector<std::pair<std::string, bool>> numbers;
    std::vector<std::string> texts;
    for (const auto& [key, value] : *raw) {
        if (key.size() < 2 || key[0] != '_' || key[1] == '_') continue;
        const std::string name = key.substr(1);
        if (name == Larkspan::SaveKeys::SAVE_DATA_LAST_UPDATE_TIME) continue;
        if (raw->find("__" + name)) numbers.emplace_back(name, value.isDouble());
        else if (value.isText()) texts.push_back(name);
    }
    for (const auto& [name, real] : numbers) SetExtremeNumber(save, name, real, extreme);
    if (extreme.kind == Extreme::HugeText)
        for (const std::string& name : texts) save.SetString(name, HugeText());
    return static_cast<int>(numbers.size());
}

// The whole game as ./play runs it, offline on the virtual clock, booted on a save where every
// number is at one extreme and a flight whose every number is: the bot plays three levels and
// opens the screens of the menu. The sanitizers and the frame bounds are the checks: no report,
// no crash, every wait ends.
struct ExtremeSoakTest : ::testing::TestWithParam<Extreme> {
    engine::testing::TestApp app{Options()};
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    bot::TowerRun run{app.input(), [this] { app.step(); }};
    ExtremeValues extreme = ValuesOf(GetParam());
    engine::LogCapture log;

    // The distinct log lines of the run and what the screen shows, for a failure's message.
    std::string Lines() const {
        std::set<std::string> seen;
        std::string text = "\nshown:";
        for (const auto& t : run.Screen().Texts()) text += " [" + t.text.substr(0, 40) + "]";
        text += "\nlog:";
        for (const std::string& line : log.messages())
            if (seen.insert(line.substr(0, 160)).second && seen.size() <= 60) text += "\n  " + line.substr(0, 160);
        return text;
    }

    static engine::testing::TestAppOptions Options() {
        engine::testing::TestAppOptions options;
        options.resourcesFolder = test_support::shippedResources().string();
        return options;
    }

    void SetUp() override {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        engine::Resources::add("flight", ExtremeFlight(extreme));
        // A second session, so the boot screen waits for an app-open ad as long as it is told.
        engine::Settings::setInt(Larkspan::SaveKeys::IS_FIRST_LAUNCH, 1);
        Larkspan::SaveDataHelper& save = Larkspan::SaveDataHelper::Instance();
        for (const char* key : kSavedInts) SetExtremeNumber(save, key, false, extreme);
        for (const char* key : {"UI_Button_Sound", "challengeSpeed"}) SetExtremeNumber(save, key, true, extreme);
        for (const char* key : kSavedTexts) save.SetString(key, extreme.kind == Extreme::HugeText ? HugeText() : "12/31/9999 05:00:00");
        Larkspan::SerializableDictionary<std::string, float> bestTimes;
        for (int level = 1; level <= 5; ++level) bestTimes[std::to_string(level)] = extreme.real;
        bestTimes[std::to_string(extreme.integer)] = extreme.real;
        save.SetSerializableDictionary("levelBestTimeSerDictionary", bestTimes);
        save.SaveImmediate();

        ads = test_support::ScriptedAdsClient::Install();
        ads->rewardedReady = true;
        ads->interstitialReady = true;
        ads->interstitialClosesAtOnce = true;
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app.boot(Orchard::GameScenes::BOOTSTRAP);
    }

    // Popups the damaged save brings up on the menu (a refund, a rate-me), answered as a player does.
    void AnswerPopups() {
        for (int i = 0; i < 4; ++i) {
            run.Frames(30);
            bool pressed = false;
            for (const char* label : {"OK", "Ok", "Later", "No thanks", "Close", "NOT NOW"})
                if (run.Screen().Button(label)) pressed = run.Press(label, 30) || pressed;
            if (!pressed) return;
        }
    }

    // Opens a screen from the menu as its button does, lets it run, then backs out of it.
    void Visit(const char* name, const std::function<void(GameMenu&)>& open) {
        SCOPED_TRACE(name);
        UIController* hub = UIController::instance();
        ASSERT_TRUE(hub && hub->gameMenu) << "no menu to open it from";
        open(*hub->gameMenu);
        run.Frames(120);
        // Out again as a player leaves it: its close button, else the back key.
        for (int i = 0; i < 6; ++i) {
            bool pressed = false;
            for (const char* label : {"Close", "X", "LATER", "OK", "No thanks", "Back"})
                if (!pressed && run.Screen().Button(label)) pressed = run.Press(label, 30);
            if (!pressed) app.input().back(app.input().nextFrame());
            run.Frames(30);
        }
    }
};

TEST_P(ExtremeSoakTest, TheGamePlaysThreeLevelsAndOpensItsScreens) {
    ASSERT_TRUE(run.WaitForGame()) << "start-up did not reach the game" << Lines();
    // The damaged save is the one the game runs on: a level below 1 or no number at all is level 1.
    const bool readable = extreme.kind != Extreme::HugeText && extreme.integer > 0;
    EXPECT_EQ(GameController::instance->userLevel, readable ? std::numeric_limits<int>::max() : 1);
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        AnswerPopups();
        const auto result = run.PlayLevel(30000);
        ASSERT_TRUE(result) << "the level did not end; screen '" << run.Screen().ScreenName() << "', game "
                            << (GameController::instance ? "there" : "gone") << ", started "
                            << (GameController::instance && GameController::instance->IsGameStarted()) << Lines();
        EXPECT_GT(result->frames, 0);
        EXPECT_FALSE(result->screens.empty()) << bot::TowerRun::Describe(*result);
        ASSERT_TRUE(run.NextLevel()) << bot::TowerRun::Describe(*result) << Lines();
        // What this level wrote joins the damage: the next scene reads it back.
        EXPECT_GT(DamageTheWholeSave(extreme), 20) << "the save's numbers";
        ASSERT_TRUE(run.WaitForGame());
    }
    ASSERT_TRUE(UIController::instance());
    Visit("skin store", [](GameMenu& menu) { menu.OnSkinButtonClick(); });
    Visit("level select", [](GameMenu& menu) { menu.OnLevelSelectButtonClick(); });
    Visit("settings", [](GameMenu& menu) { menu.OnSettingButtonClick(); });
    Visit("missions", [](GameMenu& menu) { menu.OnAchievementBtnClick(); });
    Visit("leaderboard", [](GameMenu& menu) { menu.OnLeaderBoardButtonClick(); });
    Visit("daily challenge", [](GameMenu& menu) { menu.OnChallengeButtonClick(); });
    Visit("live event", [](GameMenu& menu) { menu.OnLiveEventButtonClick(); });
    Visit("share", [](GameMenu& menu) { menu.OnShareButtonClick(); });
    Visit("menu list", [](GameMenu& menu) { menu.OnMenuListClick(); });
    Visit("debug panel", [](GameMenu& menu) { menu.OnDebugButtonClick(); });
    // The game runs on under whatever the screens left open.
    run.Frames(600);
    EXPECT_TRUE(GameController::instance && UIController::instance());
}

INSTANTIATE_TEST_SUITE_P(EverySavedAndRemoteNumber, ExtremeSoakTest,
                         ::testing::Values(Extreme::IntMax, Extreme::IntMin, Extreme::NaN, Extreme::Infinity, Extreme::HugeText),
                         [](const ::testing::TestParamInfo<Extreme>& info) { return std::string(ValuesOf(info.param).name); });

}  // namespace
