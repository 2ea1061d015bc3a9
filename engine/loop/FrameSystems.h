#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/event/Signal.h"

namespace engine {

// The named points of a frame where engine systems run, in frame order. A module plugs in here
// instead of into the frame loop:
//   Input        first in the frame, after the platform's events were polled and before the
//                main-thread queue drains: input sources, pointer and key handling, clicks
//   FixedStep    in every fixed step, after the fixed-update callbacks and before the routines
//                waiting for the fixed step: physics (transforms to colliders, trigger events)
//   AfterUpdate  after the per-frame callbacks and the routines they wake, before the late-update
//                callbacks: animators, tweens, audio
//   Layout       after the late-update callbacks: UI layout
//   Draw         after layout, before the frame is presented and the end-of-frame routines run:
//                drawing, frame capture
enum class FramePoint { Input, FixedStep, AfterUpdate, Layout, Draw };

// Systems registered at the frame's points. Registrations are code: they last until their
// connection is disconnected (a test reset keeps them), so a module registers once, at start-up or
// through a static FrameSystem.
class FrameSystems {
public:
    // Runs `run` at `point` of every frame (at FixedStep, of every fixed step). Lower order first;
    // equal orders in the order added. A system that throws is logged with its name and the frame
    // goes on.
    static Connection add(FramePoint point, std::string name, std::function<void()> run, int order = 0);
    // Called by the frame loop.
    static void run(FramePoint point);
    static std::size_t count(FramePoint point);
};

// A system registered for the life of a static (or a test's scope).
class FrameSystem {
public:
    FrameSystem(FramePoint point, std::string name, std::function<void()> run, int order = 0)
        : m_Connection(FrameSystems::add(point, std::move(name), std::move(run), order)) {}

private:
    ScopedConnection m_Connection;
};

}  // namespace engine
