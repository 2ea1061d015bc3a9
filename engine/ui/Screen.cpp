/*
 * Asks the current application's platform for the window size at every call, with the headless
 * size as the fallback.
 */
#include "engine/ui/Screen.h"

#include "engine/loop/Application.h"

namespace engine {

namespace {
WindowSize current() {
    WindowSize size;
    if (Application* app = Application::current()) size = app->platform().windowSize();
    // One unusable dimension replaces both, so the two always belong together.
    if (size.width <= 0 || size.height <= 0) size = {Screen::kHeadlessWidth, Screen::kHeadlessHeight};
    return size;
}
}  // namespace

int Screen::width() { return current().width; }
int Screen::height() { return current().height; }

}  // namespace engine
