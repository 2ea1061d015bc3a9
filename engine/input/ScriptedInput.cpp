/*
 * Adds scripted events to those of another backend. The scripting calls break a gesture into
 * single steps, kept sorted by frame, and pollEvents delivers the due ones after the inner
 * backend's own. A release takes its point from the last press or move scripted, not delivered, so
 * pointer calls must be made in the order the pointer travels.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>

#include "engine/loop/Application.h"
#include "engine/loop/Time.h"

namespace engine {

ScriptedInput::ScriptedInput(std::shared_ptr<PlatformBackend> inner) : m_Inner(std::move(inner)) {}

void ScriptedInput::add(Step step) {
    // Goes after the steps of the same frame: adding 5 to frames 3, 5, 8 gives 3, 5, 5, 8 with the
    // new one third. This keeps a key's down before its up when both fall in one frame.
    auto at = std::upper_bound(m_Steps.begin(), m_Steps.end(), step.frame,
                               [](int64_t frame, const Step& s) { return frame < s.frame; });
    m_Steps.insert(at, step);
}

void ScriptedInput::press(Vector2 p, int64_t frame) {
    m_Last = p;
    add({frame, Step::Kind::Pointer, {PointerEvent::Phase::Down, p.x, p.y}, {}, {}, {}});
}

void ScriptedInput::move(Vector2 p, int64_t frame) {
    m_Last = p;
    add({frame, Step::Kind::Pointer, {PointerEvent::Phase::Move, p.x, p.y}, {}, {}, {}});
}

void ScriptedInput::release(int64_t frame) {
    add({frame, Step::Kind::Pointer, {PointerEvent::Phase::Up, m_Last.x, m_Last.y}, {}, {}, {}});
}

void ScriptedInput::tap(Vector2 p, int64_t frame) { hold(p, frame, 1); }

void ScriptedInput::hold(Vector2 p, int64_t frame, int frames) {
    press(p, frame);
    release(frame + std::max(frames, 1));
}

void ScriptedInput::drag(Vector2 from, Vector2 to, int64_t frame, int frames) {
    frames = std::max(frames, 1);
    press(from, frame);
    // With frame 10 and 4 frames: down on 10, moves on 11 to 14 at 1/4, 2/4, 3/4 and the full way,
    // up on 15 at the end point.
    for (int i = 1; i <= frames; ++i) move(Vector2::lerp(from, to, static_cast<float>(i) / frames), frame + i);
    release(frame + frames + 1);
}

void ScriptedInput::back(int64_t frame) { key(Key::Back, frame); }

void ScriptedInput::key(Key key, int64_t frame) {
    add({frame, Step::Kind::Key, {}, {key, true}, {}, {}});
    add({frame, Step::Kind::Key, {}, {key, false}, {}, {}});
}

void ScriptedInput::type(std::string utf8, int64_t frame) { add({frame, Step::Kind::Text, {}, {}, std::move(utf8), {}}); }

void ScriptedInput::wheel(Vector2 point, Vector2 steps, int64_t frame) {
    add({frame, Step::Kind::Wheel, {}, {}, {}, {point.x, point.y, steps.x, steps.y}});
}

ScriptedInput* ScriptedInput::current() {
    Application* app = Application::current();
    return app ? dynamic_cast<ScriptedInput*>(&app->platform()) : nullptr;
}

int64_t ScriptedInput::nextFrame() const { return Time::frameCount() + 1; }

void ScriptedInput::pollEvents(PlatformEvents& events) {
    m_Inner->pollEvents(events);
    const int64_t frame = Time::frameCount();
    // The steps are sorted, so the due ones, overdue included, are the run before the first later
    // frame.
    auto end = std::find_if(m_Steps.begin(), m_Steps.end(), [&](const Step& s) { return s.frame > frame; });
    // Taken out first: a handler may script more input, which waits for its own frame.
    std::vector<Step> due(std::make_move_iterator(m_Steps.begin()), std::make_move_iterator(end));
    m_Steps.erase(m_Steps.begin(), end);
    for (const Step& s : due) {
        switch (s.kind) {
            case Step::Kind::Pointer: events.pointer(s.pointer); break;
            case Step::Kind::Key: events.key(s.key); break;
            case Step::Kind::Text: events.text(s.text); break;
            case Step::Kind::Wheel: events.wheel(s.wheel); break;
        }
    }
}

}  // namespace engine
