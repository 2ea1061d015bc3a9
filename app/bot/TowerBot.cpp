#include "app/bot/TowerBot.h"

#include "engine/device/Device.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Mesh.h"
#include "game/tower/PlayerModelController.h"

#include <algorithm>
#include <cmath>

namespace bot {

namespace {

constexpr float kDeg = 3.14159265358979f / 180.0f;

engine::Vector2 Rotated(engine::Vector2 v, float degrees) {
    const float c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The eye's queries, by their place among the queries.
enum Query { kBall, kPillar, kSegment };

}  // namespace

TowerBot::TowerBot() : TowerBot(Settings{}) {}

TowerBot::TowerBot(Settings settings) : m_Settings(settings) {
    // Of the pillar only where it stands counts, and of the segments only the heights until the
    // ring under the ball is known: its segments alone are looked at closer.
    const bool placementOnly = m_Settings.keepRenderers;
    m_Queries = {engine::MeshQuery{"Ball", {}, false}, engine::MeshQuery{"Pillar", {}, placementOnly},
                 engine::MeshQuery{"RingSegment", {}, placementOnly}};
    m_Segments.reserve(512);
    m_Draws.reserve(512);
    m_Ring.reserve(64);
    m_RingCorners.reserve(64);
    m_RingOutlines.reserve(64);
    m_Corners.reserve(1024);
}

const std::vector<engine::Vector3>& TowerBot::Outline(const engine::Mesh* mesh) const {
    auto it = m_Outlines.find(mesh);
    if (it != m_Outlines.end()) return it->second;
    // The corners seen from above: every vertex position once, its height dropped.
    std::vector<engine::Vector3> corners;
    for (const engine::Vector3& v : mesh->vertices()) {
        const engine::Vector3 flat{v.x, 0, v.z};
        bool seen = false;
        for (const auto& c : corners) seen |= engine::Vector3::distance(c, flat) < 1e-4f;
        if (!seen) corners.push_back(flat);
    }
    return m_Outlines.emplace(mesh, std::move(corners)).first->second;
}

// Where the corner of the ring's i-th draw stands around the axis, seen from above.
engine::Vector2 TowerBot::Corner(std::size_t i, std::size_t corner) const {
    const engine::MeshDraw& draw = m_Ring[i];
    const engine::Vector3 c = (*m_RingOutlines[i].second)[corner];
    const engine::Vector3 scaled{c.x * draw.scale.x, c.y * draw.scale.y, c.z * draw.scale.z};
    const engine::Vector3 world = draw.position + draw.rotation * scaled;
    return {world.x - m_Axis.x, world.z - m_Axis.y};
}

// Whether the ring's i-th draw lies across the direction from the tower's axis: its corners on
// both sides of the direction, and all of them ahead. Its corners are worked out as far as a
// look first needs them: most draws of a ring lie behind at their first corner or two.
bool TowerBot::Covers(std::size_t i, engine::Vector2 direction) {
    RingDraw& ring = m_RingCorners[i];
    float minSide = 0, maxSide = 0;
    for (std::size_t j = 0; j < ring.count; ++j) {
        if (j == ring.made) m_Corners[ring.begin + ring.made++] = Corner(i, j);
        const engine::Vector2 corner = m_Corners[ring.begin + j];
        const float ahead = direction.x * corner.x + direction.y * corner.y;
        if (ahead <= 0) return false;
        const float side = direction.x * corner.y - direction.y * corner.x;
        minSide = std::min(minSide, side);
        maxSide = std::max(maxSide, side);
    }
    return minSide < 0 && maxSide > 0;
}

TowerBot::Seen TowerBot::Look(float ringY, engine::Vector2 ball, float margin) {
    const float length = std::sqrt(ball.x * ball.x + ball.y * ball.y);
    if (length < 1e-4f) return Seen::Nothing;
    const engine::Vector2 direction{ball.x / length, ball.y / length};
    // The ring's segments, whole: where they turn to and their colours.
    m_Ring.clear();
    for (const Segment& segment : m_Segments)
        if (!(std::fabs(segment.y - ringY) > 0.05f)) m_Ring.push_back(*segment.draw);
    if (m_Settings.keepRenderers) engine::RenderModel::completeDraws(m_Ring, engine::DrawDetail::ShapeAndColor);
    // Room for each segment's corners, shared by the three looks.
    m_RingCorners.clear();
    if (m_RingOutlines.size() < m_Ring.size()) m_RingOutlines.resize(m_Ring.size(), {nullptr, nullptr});
    std::size_t corners = 0;
    for (std::size_t i = 0; i < m_Ring.size(); ++i) {
        auto& [mesh, outline] = m_RingOutlines[i];
        if (mesh != m_Ring[i].mesh) {
            mesh = m_Ring[i].mesh;
            outline = &Outline(mesh);
        }
        m_RingCorners.push_back({corners, outline->size(), 0});
        corners += outline->size();
    }
    if (m_Corners.size() < corners) m_Corners.resize(corners);
    // The plain eye works every corner out before it looks.
    if (!m_Settings.keepRenderers)
        for (std::size_t i = 0; i < m_Ring.size(); ++i)
            for (RingDraw& ring = m_RingCorners[i]; ring.made < ring.count; ++ring.made)
                m_Corners[ring.begin + ring.made] = Corner(i, ring.made);
    Seen seen = Seen::Nothing;
    for (float offset : {0.0f, -margin, margin}) {
        const engine::Vector2 look = Rotated(direction, offset);
        bool covered = false;
        for (std::size_t i = 0; i < m_Ring.size(); ++i) {
            if (!Covers(i, look)) continue;
            covered = true;
            const engine::Color c = m_Ring[i].color;
            if (std::max({c.r, c.g, c.b}) < m_Settings.darkness) return Seen::Danger;
        }
        if (covered) seen = Seen::Safe;
    }
    return seen;
}

const engine::MeshDraw* TowerBot::See(std::optional<float> aroundY) {
    // The slab reaches as far as the scene does across, so only the height bounds it.
    constexpr float kFar = 1e9f;
    m_Queries[kSegment].region.reset();
    if (aroundY)
        m_Queries[kSegment].region = engine::Bounds::fromMinMax({-kFar, *aroundY - kLookDown, -kFar}, {kFar, *aroundY + kLookUp, kFar});
    if (m_Settings.keepRenderers)
        engine::RenderModel::collectMeshes(m_Draws, m_Queries, m_Candidates);
    else
        engine::RenderModel::collectMeshes(m_Draws, m_Queries);
    m_Axis = {0, 0};
    m_Segments.clear();
    m_Balls.clear();
    for (const engine::MeshDraw& draw : m_Draws) {
        if (draw.query == kBall)
            m_Balls.push_back(&draw);
        else if (draw.query == kSegment)
            m_Segments.push_back({&draw, draw.position.y});
        else if (draw.query == kPillar)
            m_Axis = {draw.position.x, draw.position.z};
    }
    // A skin's preview stage shows a ball too, on a layer of its own: the ball that plays is the
    // one the skin camera draws over the tower (or one drawn with the rings).
    const engine::MeshDraw* ball = nullptr;
    auto rank = [&](const engine::MeshDraw* seen) {
        if (seen->layer == PlayerModelController::MODEL_LAYER) return 2;
        return !m_Segments.empty() && seen->layer == m_Segments.front().draw->layer ? 1 : 0;
    };
    for (const engine::MeshDraw* seen : m_Balls)
        if (!ball || rank(seen) > rank(ball)) ball = seen;
    return ball;
}

// The highest ring the ball is not below the rest of.
float TowerBot::RingBelow(float ballY) const {
    float ringY = -1e9f;
    for (const Segment& segment : m_Segments)
        if (segment.y + m_Settings.restHeight <= ballY + 0.01f) ringY = std::max(ringY, segment.y);
    return ringY;
}

bool TowerBot::RingInSight(float ballY, float aroundY) const {
    const float low = aroundY - kLookDown, high = aroundY + kLookUp;
    // Every segment the ball could rest on lies in the slab, and so does the whole of that ring.
    if (ballY + 0.01f - m_Settings.restHeight > high) return false;
    const float ringY = RingBelow(ballY);
    return ringY > -1e8f && ringY - 0.05f >= low && ringY + 0.05f <= high;
}

void TowerBot::Update(engine::ScriptedInput& input) {
    // A look around the ball's last height is enough while it moves little; otherwise the eye
    // takes in the whole tower.
    const std::optional<float> around = m_BallKnown ? std::optional<float>(m_LastBallY) : std::nullopt;
    const engine::MeshDraw* ball = See(around);
    if (ball && around && !RingInSight(ball->position.y, *around)) ball = See(std::nullopt);
    if (!ball) {
        // No ball on the screen: the game has ended (or not begun); the finger comes off.
        Reset(input);
        return;
    }
    // The ring the ball rests on, or falls to.
    const float ballY = ball->position.y;
    const float ringY = RingBelow(ballY);
    // The ball covers an angle of its own around the tower's axis, seen from there.
    const engine::Vector2 toBall{ball->position.x - m_Axis.x, ball->position.z - m_Axis.y};
    const float distance = std::sqrt(toBall.x * toBall.x + toBall.y * toBall.y);
    const float radius = ball->mesh->bounds().extents.x * ball->scale.x;
    const float margin = std::atan2(radius, std::max(distance, 1e-3f)) / kDeg + m_Settings.reaction;
    m_LastSeen = ringY > -1e8f ? Look(ringY, toBall, margin) : Seen::Nothing;
    // A press the game did not take (the play field is not listening yet, say) leaves the ball
    // where it was, hopping on its ring at most: lift the finger and try again, as a player would.
    if (!m_Pressed || ballY < m_PressTop - kFallen) {
        m_PressTop = ballY;
        m_StillFrames = 0;
    } else {
        m_PressTop = std::max(m_PressTop, ballY);
        ++m_StillFrames;
    }
    m_LastBallY = ballY;
    m_BallKnown = true;
    // Losing on purpose, the finger stays down over the dark segment.
    const bool release = m_LastSeen != Seen::Safe && !(m_LoseOnPurpose && m_LastSeen == Seen::Danger);
    if (m_Pressed && (release || m_StillFrames > kStuckFrames)) {
        input.release(input.nextFrame());
        m_Pressed = false;
    } else if (!m_Pressed && m_LastSeen == Seen::Safe) {
        const engine::ScreenInfo screen = engine::Device::screen();
        const engine::Vector2 middle{static_cast<float>(screen.width) / 2, static_cast<float>(screen.height) / 2};
        input.press(m_Settings.finger.value_or(middle), input.nextFrame());
        m_Pressed = true;
        ++m_Presses;
    }
}

void TowerBot::Reset(engine::ScriptedInput& input) {
    if (m_Pressed) input.release(input.nextFrame());
    m_Pressed = false;
    m_LastSeen = Seen::Nothing;
    m_StillFrames = 0;
    m_BallKnown = false;
    m_LoseOnPurpose = false;
}

}  // namespace bot
