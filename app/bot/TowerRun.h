#pragma once

#include "app/bot/TowerBot.h"
#include "game/tower/LevelMode.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
};

// Plays levels of the running game with the bot: it waits for the game scene, lets the bot play
// until the game is decided, and then closes the level the way its end screen does (the next
// level after a win, a new game after a loss), until the screens of the game do that themselves.
// The run steps the frames itself through `step`, one frame a call.
class TowerRun {
public:
    TowerRun(engine::ScriptedInput& input, std::function<void()> step);

    // Frames until a game scene's level is built; false after maxFrames.
    bool WaitForGame(int maxFrames = 20000);
    // Plays the level the scene holds to its end. `onLoss` may revive the ball (a rewarded
    // video): it answers whether the game goes on.
    std::optional<LevelResult> PlayLevel(int maxFrames = 60000, std::function<bool()> onLoss = {});
    // Leaves the ended level for the next game scene.
    bool NextLevel(int maxFrames = 20000);
    // Plays `levels` levels in a row; one result per level played.
    std::vector<LevelResult> Play(int levels, const std::function<void(const LevelResult&)>& onLevel = {});

    TowerBot& Bot() { return m_Bot; }
    static std::string Describe(const LevelResult& result);
    static std::string Summary(const std::vector<LevelResult>& results);

private:
    bool Until(const std::function<bool()>& condition, int maxFrames);
    engine::ScriptedInput& m_Input;
    std::function<void()> m_Step;
    TowerBot m_Bot;
    int64_t m_Frames = 0;
    bool m_LastWon = false;
};

}  // namespace bot
