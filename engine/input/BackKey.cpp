/*
 * Keeps the enabled handlers on one process-wide stack and hands a back key release to the one in
 * front. Enabling a handler puts it in front and connects BackKey::onKey to Input if no connection
 * stands yet; disabling or destroying it takes it off again. Both queries prune the stack first,
 * so they answer from handles that still hold.
 */
#include "engine/input/BackKey.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

struct BackKeyState {
    std::vector<Handle<BackKeyHandler>> stack;  // newest first
    ScopedConnection connection;
};

BackKeyState& state() {
    static BackKeyState s;
    static ResetOnTestReset reset{"BackKey", [] { s = BackKeyState{}; }};
    return s;
}

void prune(BackKeyState& s) {
    std::erase_if(s.stack, [](const Handle<BackKeyHandler>& h) { return !h; });
}

void remove(BackKeyHandler* handler) {
    auto& stack = state().stack;
    auto it = std::find_if(stack.begin(), stack.end(), [&](const Handle<BackKeyHandler>& h) { return h.get() == handler; });
    if (it != stack.end()) stack.erase(it);
}

}  // namespace

void BackKeyHandler::onEnable() {
    BackKeyState& s = state();
    // One connection serves the whole stack and stays when the stack runs empty; onKey then finds
    // no handler and returns.
    if (!s.connection.connected()) s.connection = Input::addKeyListener(&BackKey::onKey);
    s.stack.insert(s.stack.begin(), Handle<BackKeyHandler>(this));
}

void BackKeyHandler::onDisable() { remove(this); }
void BackKeyHandler::onDestroy() { remove(this); }

void BackKey::onKey(const KeyEvent& e) {
    if (e.key != Key::Back || e.down) return;
    // Picked once, before the emit: a handler that disables itself in its callback does not pass
    // the same release on to the next.
    BackKeyHandler* handler = newest();
    if (!handler) return;
    try {
        handler->m_Pressed.emit();
    } catch (const std::exception& ex) {
        Log::exception(std::string("Back key handler failed: ") + ex.what(), handler);
    }
}

BackKeyHandler* BackKey::newest() {
    BackKeyState& s = state();
    prune(s);
    return s.stack.empty() ? nullptr : s.stack.front().get();
}

std::size_t BackKey::handlerCount() {
    BackKeyState& s = state();
    prune(s);
    return s.stack.size();
}

}  // namespace engine
