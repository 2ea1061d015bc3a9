#include "app/bot/TowerRun.h"

#include "engine/input/ScriptedInput.h"
#include "engine/loop/Time.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/screens/UIController.h"
#include "game/tower/GameController.h"
#include "game/tower/PlayerController.h"

#include <cstdio>

namespace bot {

namespace {
const char* ModeName(LevelMode mode) {
    switch (mode) {
        case LevelMode::Normal: return "normal";
        case LevelMode::Currency: return "currency";
        case LevelMode::Challenge: return "challenge";
        case LevelMode::LiveEvent: return "live event";
    }
    return "?";
}
}  // namespace

TowerRun::TowerRun(engine::ScriptedInput& input, std::function<void()> step) : m_Input(input), m_Step(std::move(step)) {}

bool TowerRun::Until(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        m_Step();
        ++m_Frames;
    }
    return condition();
}

bool TowerRun::WaitForGame(int maxFrames) {
    return Until([] { return GameController::instance && GameController::instance->ArePlatformsReady() && PlayerController::instance; },
                 maxFrames);
}

std::optional<LevelResult> TowerRun::PlayLevel(int maxFrames, std::function<bool()> onLoss) {
    if (!WaitForGame()) return std::nullopt;
    GameController* game = GameController::instance;
    LevelResult result;
    result.level = game->userLevel;
    result.mode = game->currentLevelMode;
    const int64_t firstFrame = m_Frames;
    double startTime = -1;
    UIController* hub = UIController::instance();
    for (int i = 0; i < maxFrames; ++i) {
        m_Bot.Update(m_Input);
        m_Step();
        ++m_Frames;
        game = GameController::instance;
        if (!game || !hub) return std::nullopt;
        if (startTime < 0 && game->IsGameStarted()) startTime = engine::Time::time();
        if (hub->shown == UIController::Shown::None) continue;
        if (hub->shown == UIController::Shown::GameOver && onLoss && onLoss()) {
            // Revived: the ball plays on from the ring where it lost.
            result.revived = true;
            m_Bot.Reset(m_Input);
            continue;
        }
        m_Bot.Reset(m_Input);
        result.won = hub->shown == UIController::Shown::Win;
        result.rings = game->levelScore;
        result.score = GameController::Score();
        result.gameTime = startTime < 0 ? 0 : engine::Time::time() - startTime;
        result.frames = m_Frames - firstFrame;
        m_LastWon = result.won;
        return result;
    }
    return std::nullopt;
}

bool TowerRun::NextLevel(int maxFrames) {
    GameController* game = GameController::instance;
    UIController* hub = UIController::instance();
    if (!game || !hub) return false;
    // What the end screens do when the player closes them.
    if (m_LastWon)
        hub->OnGameWin();
    else
        game->ReplayLevelButton({}, {});
    const GameController* previous = game;
    return Until([&] { return GameController::instance && GameController::instance != previous; }, maxFrames) && WaitForGame();
}

std::vector<LevelResult> TowerRun::Play(int levels, const std::function<void(const LevelResult&)>& onLevel) {
    std::vector<LevelResult> results;
    for (int i = 0; i < levels; ++i) {
        if (i > 0 && !NextLevel()) break;
        auto result = PlayLevel();
        if (!result) break;
        results.push_back(*result);
        if (onLevel) onLevel(*result);
    }
    return results;
}

std::string TowerRun::Describe(const LevelResult& r) {
    char line[200];
    std::snprintf(line, sizeof line, "level %d (%s): %s, rings %d, score %d, game time %.2f s, frames %lld%s", r.level,
                  ModeName(r.mode), r.won ? "won" : "lost", r.rings, r.score, r.gameTime, static_cast<long long>(r.frames),
                  r.revived ? ", revived" : "");
    return line;
}

std::string TowerRun::Summary(const std::vector<LevelResult>& results) {
    int won = 0, rings = 0;
    double time = 0;
    long long frames = 0;
    for (const auto& r : results) {
        won += r.won;
        rings += r.rings;
        time += r.gameTime;
        frames += r.frames;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%zu levels: %d won, %zu lost, rings %d, score %d, game time %.2f s, frames %lld",
                  results.size(), won, results.size() - static_cast<std::size_t>(won), rings,
                  results.empty() ? 0 : results.back().score, time, frames);
    return line;
}

}  // namespace bot
