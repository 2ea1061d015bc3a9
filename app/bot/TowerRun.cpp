/*
 * Drives the running game level by level through scripted taps and the names and labels read off
 * the screen. Time passes in one place, where the step callback runs a frame, the frame is counted
 * and the screens are read again; waiting, pressing and playing are built on that. A level starts
 * recording the screen names it meets, and recording goes on until the level has been left, so
 * Play copies the list again after NextLevel. PlayLevel therefore comes before NextLevel, and both
 * depend on GameController::instance to tell which level is current.
 */
#include "app/bot/TowerRun.h"

#include "engine/device/Device.h"
#include "engine/input/ScriptedInput.h"
#include "engine/loop/Time.h"
#include "game/core/PlayerPrefsProperties.h"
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
    // Reached for a value outside the four cases, so a new mode prints as "?" until it gets a
    // case.
    return "?";
}

// The short result cards that go by themselves.
bool IsPassingCard(const std::string& screen) { return screen == "lite game over" || screen == "lite win"; }

}  // namespace

TowerRun::TowerRun(engine::ScriptedInput& input, std::function<void()> step) : m_Input(input), m_Step(std::move(step)) {}

void TowerRun::Frame() {
    m_Step();
    ++m_Frames;
    // Read after the step, so conditions tested between frames see what this frame showed.
    m_Screen.Read();
    // The next level's screens belong to the next level.
    if (!m_Recording || GameController::instance != m_Level) return;
    const std::string name = m_Screen.ScreenName();
    // Repeats in a row are stored once, but a screen that comes back after another is stored
    // again: win, win, rate me, win becomes win, rate me, win.
    if (!name.empty() && (m_Seen.empty() || m_Seen.back() != name)) m_Seen.push_back(name);
}

void TowerRun::Frames(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
}

void TowerRun::Tap(engine::Vector2 point) { m_Input.tap(point, m_Input.nextFrame()); }

// The condition is tested before each frame and once more after the last, so a limit of 0 still
// tests it once and a condition already true costs no frame.
bool TowerRun::Until(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        Frame();
    }
    return condition();
}

bool TowerRun::Press(const std::string& label, int maxFrames) {
    if (!Until([&] { return m_Screen.Button(label).has_value(); }, maxFrames)) return false;
    // The lookup is repeated here because the wait reports only that the button was found; no
    // frame runs in between, so it is still there to dereference.
    Tap(*m_Screen.Button(label));
    // Down on the next frame, up and clicked on the one after.
    for (int i = 0; i < 3; ++i) Frame();
    return true;
}

bool TowerRun::WaitForGame(int maxFrames) {
    return Until([] { return GameController::instance && GameController::instance->ArePlatformsReady() && PlayerController::instance; },
                 maxFrames);
}

std::optional<LevelResult> TowerRun::PlayLevel(int maxFrames, std::function<bool()> onReviveOffer) {
    if (!WaitForGame()) return std::nullopt;
    m_Seen.clear();
    m_Recording = true;
    m_Level = GameController::instance;
    m_Screen.Read();
    // The screen already showing is noted by hand, since Frame records a name after stepping and
    // would miss one that changes on the first step.
    if (std::string name = m_Screen.ScreenName(); !name.empty()) m_Seen.push_back(name);
    GameController* game = GameController::instance;
    LevelResult result;
    result.level = game->userLevel;
    result.mode = game->currentLevelMode;
    // The loop's own counter misses frames run inside Press or onReviveOffer. The difference of
    // m_Frames includes them, so result.frames can exceed maxFrames.
    const int64_t firstFrame = m_Frames;
    // Negative means the game has not started yet; a level that ends in that state reports a game
    // time of 0.
    double startTime = -1;
    bool playing = true;
    bool offerAnswered = false;
    for (int i = 0; i < maxFrames; ++i) {
        // The bot acts before the step so that its input is in place for the frame about to run.
        if (playing) m_Bot.Update(m_Input);
        Frame();
        // Fetched again because the step may have replaced or removed the controller; with none
        // there the level has no result.
        game = GameController::instance;
        if (!game) return std::nullopt;
        if (startTime < 0 && game->IsGameStarted()) startTime = engine::Time::time();
        const std::string name = m_Screen.ScreenName();
        if (name == "revive offer") {
            // Reset happens on the change from playing to waiting, not on each frame the offer
            // stays up.
            if (playing) m_Bot.Reset(m_Input);
            playing = false;
            // An offer is answered once while it stays on screen. Any other screen name, including
            // an empty one, clears the flag below, so a later offer gets its own answer.
            if (offerAnswered) continue;
            offerAnswered = true;
            if (onReviveOffer && onReviveOffer()) {
                // Revived: the ball plays on from the ring where it lost once the offer closes.
                result.revived = true;
            } else if (!Press("No thanks", 120)) {
                Press("TAP TO CONTINUE", 120);
            }
            continue;
        }
        offerAnswered = false;
        // A daily challenge's end shows its banner twice: first on a short card that goes by
        // itself, with nothing to press, then on its result, which has a button.
        const bool challengeCard = name == "win" && m_Screen.Shows("DAILY CHALLENGE") && m_Screen.Buttons().empty();
        if (!challengeCard && (name == "game over" || name == "win")) {
            if (playing) m_Bot.Reset(m_Input);
            // A daily challenge ends on the win screen too, won only at full progress.
            result.won = name == "win" && (!m_Screen.Shows("DAILY CHALLENGE") || m_Screen.Shows("100%"));
            result.rings = game->levelScore;
            result.score = GameController::Score();
            result.gameTime = startTime < 0 ? 0 : engine::Time::time() - startTime;
            result.frames = m_Frames - firstFrame;
            // A copy of the names so far; m_Seen keeps growing while the final screen is being
            // left.
            result.screens = m_Seen;
            return result;
        }
        if (challengeCard || IsPassingCard(name)) {
            if (playing) m_Bot.Reset(m_Input);
            playing = false;
            continue;
        }
        playing = true;
    }
    return std::nullopt;
}

bool TowerRun::NextLevel(int maxFrames) {
    // Kept for comparison: the level counts as left once a controller exists at a different
    // address, not while there is none.
    const GameController* previous = GameController::instance;
    if (!previous) return false;
    std::string answered;
    int64_t answeredAt = 0;
    const bool left = Until(
        [&] {
            if (GameController::instance && GameController::instance != previous) return true;
            // The name is remembered only after a tap, so a screen whose button is not up yet is
            // tried again on the next frame. After a tap at frame 1000 the same screen is left
            // alone until frame 1120, while a different one is answered at once.
            const std::string name = m_Screen.ScreenName();
            // Each screen is answered once, and again when it is still there 2 s later.
            if (name == answered && m_Frames - answeredAt < 120) return false;
            std::optional<engine::Vector2> point;
            if (name == "game over") point = m_Screen.Text("TAP TO RESTART");
            if (name == "win") {
                point = m_Screen.Button("No, thanks");
                if (!point) point = m_Screen.Text("TAP TO CONTINUE");
                // A challenge's result names no way on without its video: the whole screen is
                // the way on, so a player taps it below its figures and buttons.
                if (!point && m_Screen.Shows("DAILY CHALLENGE"))
                    point = engine::Vector2{engine::Device::screen().width * 0.5f, engine::Device::screen().height * 0.08f};
            }
            if (name == "rate me") point = m_Screen.Button("NOT NOW");
            if (name == "thank you") point = m_Screen.Button("OK");
            if (point) {
                Tap(*point);
                answered = name;
                answeredAt = m_Frames;
            }
            return false;
        },
        maxFrames);
    // Recording stops whether or not the level was left, but m_Seen stays filled for Play to copy.
    m_Recording = false;
    // The wait has its own frame limit on top of maxFrames, and is skipped when the level was not
    // left.
    return left && WaitForGame();
}

std::vector<LevelResult> TowerRun::Play(int levels, const std::function<void(const LevelResult&)>& onLevel) {
    std::vector<LevelResult> results;
    for (int i = 0; i < levels; ++i) {
        auto result = PlayLevel();
        if (!result) break;
        const bool left = NextLevel();
        result->screens = m_Seen;
        results.push_back(*result);
        if (onLevel) onLevel(*result);
        // Tested after the result is stored and handed over, so a level that was finished but
        // could not be left still counts.
        if (!left) break;
    }
    return results;
}

std::string TowerRun::Describe(const LevelResult& r) {
    char line[200];
    std::snprintf(line, sizeof line, "level %d (%s): %s, rings %d, score %d, game time %.2f s, frames %lld%s", r.level,
                  ModeName(r.mode), r.won ? "won" : "lost", r.rings, r.score, r.gameTime, static_cast<long long>(r.frames),
                  r.revived ? ", revived" : "");
    // The screen list is appended to a string because its length is open, while the fixed buffer
    // cuts off at 199 characters.
    std::string text = line;
    if (!r.screens.empty()) {
        text += ", screens:";
        for (std::size_t i = 0; i < r.screens.size(); ++i) text += (i ? " > " : " ") + r.screens[i];
    }
    return text;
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
    // Rings, time and frames are sums, but the score is a running total already, so the last
    // level's value stands for all of them.
    std::snprintf(line, sizeof line, "%zu levels: %d won, %zu lost, rings %d, score %d, game time %.2f s, frames %lld",
                  results.size(), won, results.size() - static_cast<std::size_t>(won), rings,
                  results.empty() ? 0 : results.back().score, time, frames);
    return line;
}

}  // namespace bot
