#pragma once

#include "app/bot/ScreenReader.h"
#include "app/bot/TowerBot.h"
#include "game/tower/LevelMode.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class GameController;
namespace engine {
class ScriptedInput;
}

namespace bot {

// One level as the run saw it.
struct LevelResult {
    int level = 0;  // the player's level number when it began
    LevelMode mode = LevelMode::Normal;
    bool won = false;
    int rings = 0;   // rings broken
    int score = 0;   // the running score at the end
    double gameTime = 0;  // seconds of scaled game time from the first press to the end
    int64_t frames = 0;   // frames from the scene's first frame to the end
    bool revived = false;
    // The screens the bot saw, in order, from the menu to the one it left the level from.
    std::vector<std::string> screens;
};

// Plays levels of the running game with the bot: it waits for the game scene, lets the bot play
// until an end screen shows, and then answers the screens as a player does, from what they show:
// it declines a revive offer (unless told otherwise), waits through the short result cards and
// taps its way out of the final screen into the next game scene. The run steps the frames itself
// through `step`, one frame a call.
class TowerRun {
public:
    TowerRun(engine::ScriptedInput& input, std::function<void()> step);

    // Frames until a game scene's level is built; false after maxFrames.
    bool WaitForGame(int maxFrames = 20000);
    // Plays the level the scene holds until its final screen shows. On a revive offer
    // `onReviveOffer` chooses (it may Press "REVIVE" and see the video through, answering true);
    // without it, or when it answers false, the bot presses "No thanks".
    std::optional<LevelResult> PlayLevel(int maxFrames = 60000, std::function<bool()> onReviveOffer = {});
    // Leaves the final screen for the next game scene, answering the popups on the way; the
    // screens seen go to the result of the level left.
    bool NextLevel(int maxFrames = 20000);
    // Plays `levels` levels in a row; one result per level played, each handed over once its
    // level has been left.
    std::vector<LevelResult> Play(int levels, const std::function<void(const LevelResult&)>& onLevel = {});

    // Presses the button with that label once it can be pressed; false when it has not shown
    // within maxFrames.
    bool Press(const std::string& label, int maxFrames = 240);
    // Steps that many frames, reading the screens after each.
    void Frames(int frames);
    // What the screens showed at the last frame.
    const ScreenReader& Screen() const { return m_Screen; }

    TowerBot& Bot() { return m_Bot; }
    static std::string Describe(const LevelResult& result);
    static std::string Summary(const std::vector<LevelResult>& results);

private:
    bool Until(const std::function<bool()>& condition, int maxFrames);
    // One frame, then the screens read and the screen's name noted when it changed.
    void Frame();
    void Tap(engine::Vector2 point);
    engine::ScriptedInput& m_Input;
    std::function<void()> m_Step;
    TowerBot m_Bot;
    int64_t m_Frames = 0;
    ScreenReader m_Screen;
    std::vector<std::string> m_Seen;
    bool m_Recording = false;
    const GameController* m_Level = nullptr;
};

}  // namespace bot
