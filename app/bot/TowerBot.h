#pragma once

#include "engine/core/Math.h"
#include "engine/render/RenderModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class Mesh;
class ScriptedInput;
}  // namespace engine

namespace bot {

// A player of the tower game that looks only at what the screen shows: the render model's ball
// and ring segments and their colours. Dark segments are the deadly ones, as any player learns
// in the first game. Once a frame it decides to press, hold or release, and its finger does so
// on the next frame through the scripted input.
//
// It presses while everything under the ball is bright (the ball's whole width, and a few degrees
// more for the turn of the tower during its reaction), and releases as soon as the ring the ball
// is falling to shows dark under it.
class TowerBot {
public:
    struct Settings {
        // Where the finger goes down, in screen pixels; unset, the middle of the screen, whatever
        // its size (a window's, say).
        std::optional<engine::Vector2> finger;
        // Degrees the tower may turn while the finger reacts; the ball's own width comes on top.
        float reaction = 4.0f;
        // Below this brightness (the largest colour channel) a segment is an obstacle.
        float darkness = 0.4f;
        // The ball's height above the top of the ring it rests on.
        float restHeight = 0.375f;
        // The renderers it looks at kept from frame to frame (found again when the scene's
        // renderers change), and only the ring under the ball taken whole; off, it walks every
        // renderer every frame and takes whole all it finds.
        bool keepRenderers = true;
    };

    // For a test of the losing road: until the game is lost, the finger stays down over a dark
    // segment instead of lifting.
    void LoseOnPurpose() { m_LoseOnPurpose = true; }

    enum class Seen { Nothing, Safe, Danger };

    TowerBot();
    explicit TowerBot(Settings settings);

    // Looks at the frame that has just been drawn and schedules the finger for the next one.
    void Update(engine::ScriptedInput& input);
    // Lifts the finger if it is down (the end of a game) and forgets what it saw.
    void Reset(engine::ScriptedInput& input);

    bool pressed() const { return m_Pressed; }
    // What lay under the ball on the ring it rests on or falls to, at the last update.
    Seen lastSeen() const { return m_LastSeen; }
    int presses() const { return m_Presses; }

private:
    struct Segment {
        const engine::MeshDraw* draw;
        float y;
    };
    // Takes in the ball, the pillar and the ring segments, those around `aroundY` alone when given;
    // the ball's draw, or null.
    const engine::MeshDraw* See(std::optional<float> aroundY);
    // The height of the ring the ball rests on or falls to, among the segments seen; below -1e8
    // for none.
    float RingBelow(float ballY) const;
    // Whether a look around `aroundY` holds all a look at the whole tower would for that ring.
    bool RingInSight(float ballY, float aroundY) const;
    // What the segments of one ring height show along the ball's direction and beside it.
    Seen Look(float ringY, engine::Vector2 ball, float margin);
    // Whether a segment of the ring looked at, by its outline's corners around the tower's axis
    // seen from above, lies across the direction.
    bool Covers(std::size_t draw, engine::Vector2 direction);
    engine::Vector2 Corner(std::size_t draw, std::size_t corner) const;
    const std::vector<engine::Vector3>& Outline(const engine::Mesh* mesh) const;

    static constexpr int kStuckFrames = 20;
    // How far below and above the ball's last height the eye looks for rings (a few rings down).
    static constexpr float kLookDown = 1.5f;
    static constexpr float kLookUp = 0.5f;
    // A drop the idle hop of a worn skin never makes: a ball that falls less while pressed has
    // not been let go.
    static constexpr float kFallen = 0.3f;

    Settings m_Settings;
    engine::Vector2 m_Axis;
    float m_LastBallY = 0;
    bool m_BallKnown = false;
    // The highest the ball has been since the press, or since it last fell kFallen under that.
    float m_PressTop = 0;
    int m_StillFrames = 0;
    // The ball, the pillar and the ring segments: the meshes the eye looks for.
    std::array<engine::MeshQuery, 3> m_Queries;
    engine::MeshCandidates m_Candidates;
    std::vector<engine::MeshDraw> m_Draws;
    std::vector<Segment> m_Segments;
    std::vector<const engine::MeshDraw*> m_Balls;
    // The draws of the ring looked at, made whole, and their outlines' corners around the axis:
    // those of the i-th draw start at m_RingCorners[i].begin, the first `made` worked out.
    struct RingDraw {
        std::size_t begin;
        std::size_t count;
        std::size_t made;
    };
    std::vector<engine::MeshDraw> m_Ring;
    std::vector<engine::Vector2> m_Corners;
    std::vector<RingDraw> m_RingCorners;
    // The outline each draw of the ring took at the last look, by the draw's place: the ring
    // under the ball stays the same for many frames.
    std::vector<std::pair<const engine::Mesh*, const std::vector<engine::Vector3>*>> m_RingOutlines;
    // A few vertices of each segment mesh that bound its arc, by mesh.
    mutable std::unordered_map<const engine::Mesh*, std::vector<engine::Vector3>> m_Outlines;
    bool m_Pressed = false;
    bool m_LoseOnPurpose = false;
    Seen m_LastSeen = Seen::Nothing;
    int m_Presses = 0;
};

}  // namespace bot
