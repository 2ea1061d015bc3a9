/*
 * Stands in for a real window and input device: queue calls store closures, and the next poll
 * plays them back in the order they were queued. Waiting for a frame returns at once and moves
 * virtual time instead of sleeping. Nothing here locks, so queueing and polling belong on one
 * thread.
 */
#include "engine/platform/NullPlatform.h"

#include <cmath>

namespace engine {

NullPlatform::NullPlatform(std::shared_ptr<Clock> clock, WindowSize windowSize)
    : m_Clock(std::move(clock)), m_WindowSize(windowSize) {}

double NullPlatform::waitForFrame(double targetSeconds) {
    // The negated comparison also catches NaN, which fails every comparison. Negative and infinite
    // targets become 0 too, so virtual time never runs backwards.
    if (!(targetSeconds >= 0) || !std::isfinite(targetSeconds)) targetSeconds = 0;
    // The clock moved is the installed one, which need not be m_Clock. With another kind of clock
    // nothing moves, yet the target is still returned.
    if (auto* v = dynamic_cast<VirtualClock*>(&Clock::current())) v->advance(targetSeconds);
    return targetSeconds;
}

void NullPlatform::pollEvents(PlatformEvents& events) {
    // Taken first: a notification's listeners may queue more, which wait for the next poll.
    auto queued = std::move(m_Queued);
    m_Queued.clear();
    for (auto& deliver : queued) deliver(events);
}

void NullPlatform::queuePause(bool paused) {
    m_Queued.push_back([paused](PlatformEvents& e) { e.pause(paused); });
}
void NullPlatform::queueFocus(bool focused) {
    m_Queued.push_back([focused](PlatformEvents& e) { e.focus(focused); });
}
void NullPlatform::queueLowMemory() {
    m_Queued.push_back([](PlatformEvents& e) { e.lowMemory(); });
}
void NullPlatform::queueQuit() {
    m_Queued.push_back([](PlatformEvents& e) { e.quitRequested(); });
}
void NullPlatform::queuePointer(PointerEvent event) {
    m_Queued.push_back([event](PlatformEvents& e) { e.pointer(event); });
}
void NullPlatform::queueKey(KeyEvent event) {
    m_Queued.push_back([event](PlatformEvents& e) { e.key(event); });
}
void NullPlatform::queueText(std::string utf8) {
    m_Queued.push_back([utf8 = std::move(utf8)](PlatformEvents& e) { e.text(utf8); });
}
void NullPlatform::queueWheel(WheelEvent event) {
    m_Queued.push_back([event](PlatformEvents& e) { e.wheel(event); });
}
void NullPlatform::queueReachability(Reachability reachability) {
    m_Queued.push_back([reachability](PlatformEvents& e) { e.reachability(reachability); });
}

}  // namespace engine
