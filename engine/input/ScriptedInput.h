#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/platform/PlatformBackend.h"

namespace engine {

// A scripted finger and keyboard in front of another platform backend: tests and the game's bot
// press, hold, move and release at screen points, type and turn the wheel on given frames, and
// the events reach the game exactly as a device's would (polled at the start of the frame, after
// the inner backend's own).
// Frames are the frame counter of that frame (Time::frameCount()); a step for a frame already
// past is delivered at the next poll.
//   input.tap({540, 960}, input.nextFrame());            // down on the next frame, up the one after
//   input.hold({540, 300}, input.nextFrame() + 5, 30);   // held for 30 frames
class ScriptedInput final : public PlatformBackend {
public:
    explicit ScriptedInput(std::shared_ptr<PlatformBackend> inner);

    // The running application's scripted input, none when it runs on another backend (the bot
    // finds its finger here).
    static ScriptedInput* current();

    void press(Vector2 point, int64_t frame);
    void move(Vector2 point, int64_t frame);
    // Where the pointer last was in the script.
    void release(int64_t frame);
    void tap(Vector2 point, int64_t frame);
    // Down on `frame`, up `frames` frames later (at least one).
    void hold(Vector2 point, int64_t frame, int frames);
    // From `from` to `to` over `frames` frames, one move per frame, then up.
    void drag(Vector2 from, Vector2 to, int64_t frame, int frames);
    // The back key pressed and released in that frame.
    void back(int64_t frame);
    // Any key pressed and released in that frame (an edit key of a focused text field).
    void key(Key key, int64_t frame);
    // Text typed in that frame, as the keyboard hands it over (UTF-8).
    void type(std::string utf8, int64_t frame);
    // The wheel turned over a screen point; y > 0 away from the user.
    void wheel(Vector2 point, Vector2 steps, int64_t frame);

    // The frame the next poll belongs to.
    int64_t nextFrame() const;
    // Steps not delivered yet.
    std::size_t pending() const { return m_Steps.size(); }
    void clear() { m_Steps.clear(); }

    PlatformBackend& inner() { return *m_Inner; }

    std::string_view name() const override { return m_Inner->name(); }
    std::shared_ptr<Clock> clock() override { return m_Inner->clock(); }
    double waitForFrame(double targetSeconds) override { return m_Inner->waitForFrame(targetSeconds); }
    void pollEvents(PlatformEvents& events) override;
    WindowSize windowSize() const override { return m_Inner->windowSize(); }
    void present() override { m_Inner->present(); }
    void setTextInput(bool on) override { m_Inner->setTextInput(on); }

private:
    struct Step {
        enum class Kind { Pointer, Key, Text, Wheel };
        int64_t frame;
        Kind kind;
        PointerEvent pointer;
        KeyEvent key;
        std::string text;
        WheelEvent wheel;
    };
    void add(Step step);

    std::shared_ptr<PlatformBackend> m_Inner;
    std::vector<Step> m_Steps;  // by frame, then in the order added
    Vector2 m_Last;
};

}  // namespace engine
