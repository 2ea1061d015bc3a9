/*
 * Turns platform pointer and wheel events into handler calls on scene objects. Each event raycasts
 * the canvases for the front graphic, walks up its parents to the nearest handler and calls it.
 * Press, drag, hover and selection share one static state, held as handles because handlers may
 * destroy objects. A press runs from down through moves to up, and the later steps act on the
 * objects and position that down recorded.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ProcessRegistry.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {

struct EventState {
    bool attached = false;
    ScopedConnection connection;
    ScopedConnection wheelConnection;
    PointerEventData pointer;
    // The innermost hovered object; its parents count as hovered too, and moveHover rebuilds that
    // chain from here.
    Handle<SceneObject> hovered;
    Handle<SceneObject> selected;
    float dragThreshold = 10;
    LayerMask layers = LayerMask::everything();
};

// Built on first use. A test reset assigns a fresh EventState, which clears `attached`, so
// attach() has to run again before events arrive.
EventState& state() {
    static EventState s;
    static ResetOnTestReset reset{"EventSystem", [] { s = EventState{}; }};
    return s;
}

// Where a graphic comes in its canvas's drawing: the sibling places (one up) from the canvas
// down to its object, a 0, then its place among the object's components. Later is in front.
std::vector<int> drawOrder(const Graphic& g, const SceneObject& canvas) {
    // For the canvas's second child, then its first child, with the graphic at component index 2,
    // the result is {2, 1, 0, 2}. A graphic on the parent gives {2, 0, ...}: sibling places start
    // at 1, so the 0 puts a parent behind its children.
    std::vector<int> order;
    for (const SceneObject* o = &g.sceneObject(); o != &canvas && o->parent(); o = o->parent()) {
        const auto& siblings = o->parent()->children();
        order.push_back(static_cast<int>(std::find(siblings.begin(), siblings.end(), o) - siblings.begin()) + 1);
    }
    std::reverse(order.begin(), order.end());
    order.push_back(0);
    const auto& components = g.sceneObject().components();
    for (std::size_t i = 0; i < components.size(); ++i)
        if (components[i].get() == &g) order.push_back(static_cast<int>(i));
    return order;
}

template <class H>
void send(SceneObject* object, void (H::*method)(PointerEventData&)) {
    // Handlers get the shared data itself, so a change one makes is seen by later handlers and
    // steps.
    EventSystem::execute<H>(object, [&](H& h) { (h.*method)(state().pointer); });
}

// Enter and exit along the parent chains, as the pointer moves from one object to another.
void moveHover(SceneObject* now) {
    EventState& s = state();
    SceneObject* before = s.hovered.get();
    if (before == now) return;
    // Objects in both chains hear nothing. Moving from the label of one button to the label of
    // another in the same panel exits the first label, then its button, and enters the second
    // button, then its label; the panel is in both chains and stays entered.
    std::vector<SceneObject*> oldChain, newChain;
    for (SceneObject* o = before; o; o = o->parent()) oldChain.push_back(o);
    for (SceneObject* o = now; o; o = o->parent()) newChain.push_back(o);
    auto contains = [](const std::vector<SceneObject*>& chain, SceneObject* o) {
        return std::find(chain.begin(), chain.end(), o) != chain.end();
    };
    std::vector<Handle<SceneObject>> exits, enters;
    for (SceneObject* o : oldChain)
        if (!contains(newChain, o)) exits.emplace_back(o);
    for (SceneObject* o : newChain)
        if (!contains(oldChain, o)) enters.emplace_back(o);
    // Stored before any handler runs, so a nested call compares with the new object.
    s.hovered = Handle<SceneObject>(now);
    for (auto& o : exits) send<PointerExitHandler>(o.get(), &PointerExitHandler::onPointerExit);
    for (auto it = enters.rbegin(); it != enters.rend(); ++it)
        send<PointerEnterHandler>(it->get(), &PointerEnterHandler::onPointerEnter);
}

void pointerDown(Vector2 p) {
    EventState& s = state();
    PointerEventData& e = s.pointer;
    e.delta = p - e.position;
    e.position = p;
    e.pressPosition = p;
    e.pressed = true;
    e.dragging = false;
    e.eligibleForClick = true;
    SceneObject* current = EventSystem::objectAt(p);
    e.pointerCurrent = Handle<SceneObject>(current);
    moveHover(current);
    // Pressing elsewhere than the selected widget drops the selection.
    if (EventSystem::handlerObject<SelectHandler>(current) != s.selected.get()) EventSystem::setSelected(nullptr);
    SceneObject* press = EventSystem::handlerObject<PointerDownHandler>(current);
    // A widget that handles only clicks must still be recorded as pressed, because pointerUp
    // compares the click target with it.
    if (!press) press = EventSystem::handlerObject<PointerClickHandler>(current);
    e.pointerPress = Handle<SceneObject>(press);
    e.rawPointerPress = Handle<SceneObject>(current);
    // Fixed at the press: later moves drag this object wherever the pointer has gone.
    e.pointerDrag = Handle<SceneObject>(EventSystem::handlerObject<DragHandler>(current));
    send<PointerDownHandler>(press, &PointerDownHandler::onPointerDown);
}

void pointerMove(Vector2 p) {
    EventState& s = state();
    PointerEventData& e = s.pointer;
    e.delta = p - e.position;
    e.position = p;
    if (!e.pressed) {
        SceneObject* current = EventSystem::objectAt(p);
        e.pointerCurrent = Handle<SceneObject>(current);
        moveHover(current);
        return;
    }
    // While held, the hover stays as the press left it; only the current object is refreshed.
    e.pointerCurrent = Handle<SceneObject>(EventSystem::objectAt(p));
    SceneObject* drag = e.pointerDrag.get();
    if (!drag) return;
    // Measured from the press position, so small steps add up: with a threshold of 10, moves of 4
    // pixels in one direction begin the drag on the third, at 12.
    if (!e.dragging && Vector2::distance(p, e.pressPosition) >= s.dragThreshold) {
        send<BeginDragHandler>(drag, &BeginDragHandler::onBeginDrag);
        e.dragging = true;
        // The drag takes the press over: the pressed widget lets go without a click.
        if (e.pointerPress.get() != drag) {
            send<PointerUpHandler>(e.pointerPress.get(), &PointerUpHandler::onPointerUp);
            e.eligibleForClick = false;
            e.pointerPress.reset();
            e.rawPointerPress.reset();
        }
    }
    // Read again from the handle, since the handlers above may have destroyed the object. The move
    // that begins a drag also delivers its first onDrag.
    if (e.dragging) send<DragHandler>(e.pointerDrag.get(), &DragHandler::onDrag);
}

void pointerUp(Vector2 p) {
    EventState& s = state();
    PointerEventData& e = s.pointer;
    e.delta = p - e.position;
    e.position = p;
    SceneObject* current = EventSystem::objectAt(p);
    e.pointerCurrent = Handle<SceneObject>(current);
    Handle<SceneObject> press = e.pointerPress;
    send<PointerUpHandler>(press.get(), &PointerUpHandler::onPointerUp);
    SceneObject* clickTarget = EventSystem::handlerObject<PointerClickHandler>(current);
    // `press` is tested first because two missing objects would compare equal. The comparison is
    // between handler objects, so releasing over another child of the pressed button still clicks.
    if (press && press.get() == clickTarget && e.eligibleForClick)
        send<PointerClickHandler>(clickTarget, &PointerClickHandler::onPointerClick);
    // Has to come before the resets below, which forget the drag object.
    if (e.dragging) send<EndDragHandler>(e.pointerDrag.get(), &EndDragHandler::onEndDrag);
    e.pressed = false;
    e.dragging = false;
    e.eligibleForClick = false;
    e.pointerPress.reset();
    e.rawPointerPress.reset();
    e.pointerDrag.reset();
    // A finger leaves the screen: nothing stays under it.
    moveHover(nullptr);
}

}  // namespace

void EventSystem::attach() {
    EventState& s = state();
    if (s.attached) return;
    s.attached = true;
    s.connection = Input::addPointerListener(&EventSystem::processPointer);
    s.wheelConnection = Input::addWheelListener(&EventSystem::processWheel);
}

void EventSystem::processWheel(const WheelEvent& event) {
    const Vector2 at{event.x, event.y};
    SceneObject* target = handlerObject<ScrollHandler>(objectAt(at));
    if (!target) return;
    // A copy, so a wheel turn leaves the pointer's own position, delta and press untouched.
    PointerEventData data = state().pointer;
    data.position = at;
    data.delta = {};
    data.scrollDelta = {event.deltaX, event.deltaY};
    data.pointerCurrent = Handle<SceneObject>(target);
    execute<ScrollHandler>(target, [&](ScrollHandler& h) { h.onScroll(data); });
}

std::vector<RaycastHit> EventSystem::raycastAll(Vector2 point) { return raycastAll(point, state().layers); }

std::vector<RaycastHit> EventSystem::raycastAll(Vector2 point, LayerMask layers) {
    Canvas::forceUpdateCanvases();
    const std::vector<Canvas*> canvases = Canvas::rootCanvases();
    struct Hit {
        RaycastHit hit;
        std::size_t canvas;  // place among the canvases, front first
        std::vector<int> order;
    };
    std::vector<Hit> hits;
    std::vector<Graphic*> graphics;
    // Collected first: a graphic's own hit test is code that may enable or disable others.
    World::get().enabledOfType(graphics);
    for (Graphic* g : graphics) {
        // Tested when its turn comes, because an earlier raycast() in this loop may have disabled
        // this graphic.
        if (!g->alive() || !g->isActiveAndEnabled() || !g->raycastTarget() || !layers.contains(g->sceneObject().layer()))
            continue;
        Canvas* canvas = g->canvas();
        auto at = std::find(canvases.begin(), canvases.end(), canvas);
        // A graphic without a listed root canvas is skipped before its own hit test runs.
        if (at == canvases.end() || !g->raycast(point)) continue;
        hits.push_back({{g, canvas->sortingOrder(), 0}, static_cast<std::size_t>(at - canvases.begin()),
                        drawOrder(*g, canvas->sceneObject())});
    }
    // Orders compare element by element; the greater one is drawn later, so it goes first.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.canvas != b.canvas) return a.canvas < b.canvas;
        return a.order > b.order;
    });
    std::vector<RaycastHit> out(hits.size());
    int depth = 0;  // counted from the back of each canvas
    // Walks from the back: two hits on the front canvas and one on the next get depths 1, 0, 0, as
    // the count restarts where the canvas changes.
    for (std::size_t i = hits.size(); i-- > 0;) {
        depth = i + 1 < hits.size() && hits[i + 1].canvas == hits[i].canvas ? depth + 1 : 0;
        out[i] = hits[i].hit;
        out[i].depth = depth;
    }
    return out;
}

// The front graphic wins even when nothing above it handles events, so it shields what lies
// behind.
SceneObject* EventSystem::objectAt(Vector2 point) {
    auto hits = raycastAll(point);
    return hits.empty() ? nullptr : &hits.front().graphic->sceneObject();
}

LayerMask EventSystem::raycastLayers() { return state().layers; }
void EventSystem::setRaycastLayers(LayerMask layers) { state().layers = layers; }

SceneObject* EventSystem::selected() { return state().selected.get(); }

void EventSystem::setSelected(SceneObject* object) {
    EventState& s = state();
    if (s.selected.get() == object) return;
    Handle<SceneObject> old = s.selected;
    // Stored before the callbacks, so selected() already gives the new object inside onDeselect,
    // and selecting it again there returns at once. A null object only clears the selection.
    s.selected = Handle<SceneObject>(object);
    execute<SelectHandler>(old.get(), [](SelectHandler& h) { h.onDeselect(); });
    execute<SelectHandler>(object, [](SelectHandler& h) { h.onSelect(); });
}

const PointerEventData& EventSystem::pointer() { return state().pointer; }
float EventSystem::dragThreshold() { return state().dragThreshold; }
void EventSystem::setDragThreshold(float pixels) {
    // Other values leave the old threshold. With 0, the first move after a press begins the drag.
    if (pixels >= 0 && std::isfinite(pixels)) state().dragThreshold = pixels;
}

void EventSystem::logHandlerFailure(const Component& handler, const std::exception& e) {
    Log::exception(std::string("Pointer handler failed: ") + e.what(), &handler);
}

void EventSystem::processPointer(const PointerEvent& event) {
    Vector2 p{event.x, event.y};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        Log::warning("Pointer event without a position ignored");
        return;
    }
    // A second down during a press is dropped, so the first keeps its objects and press position;
    // an up without a press is dropped too.
    switch (event.phase) {
        case PointerEvent::Phase::Down:
            if (!state().pointer.pressed) pointerDown(p);
            break;
        case PointerEvent::Phase::Move:
            pointerMove(p);
            break;
        case PointerEvent::Phase::Up:
            if (state().pointer.pressed) pointerUp(p);
            break;
    }
}

}  // namespace engine
