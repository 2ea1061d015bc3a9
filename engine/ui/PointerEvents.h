#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class SceneObject;

// What a widget learns about the pointer. Positions are screen pixels from the lower-left
// corner.
struct PointerEventData {
    Vector2 position;
    Vector2 pressPosition;
    // Movement since the last event.
    Vector2 delta;
    // The object the press went to, the object under the pointer when it went down, and the
    // object receiving drags (none when nothing there can be dragged).
    Handle<SceneObject> pointerPress;
    Handle<SceneObject> rawPointerPress;
    Handle<SceneObject> pointerDrag;
    // The object under the pointer now.
    Handle<SceneObject> pointerCurrent;
    bool pressed = false;
    bool dragging = false;
    // Cleared once a drag takes the press over: a row scrolled by its list is not clicked.
    bool eligibleForClick = false;
    // The wheel's steps of a scroll event (y > 0 away from the user), zero otherwise.
    Vector2 scrollDelta;
};

// A component gets a pointer event when it implements the matching interface and its object is
// the nearest one, from the object hit up through its parents, that has a handler for it.
class PointerDownHandler {
public:
    virtual void onPointerDown(PointerEventData& event) = 0;

protected:
    ~PointerDownHandler() = default;
};

class PointerUpHandler {
public:
    virtual void onPointerUp(PointerEventData& event) = 0;

protected:
    ~PointerUpHandler() = default;
};

// Down and up on the same object, without a drag in between.
class PointerClickHandler {
public:
    virtual void onPointerClick(PointerEventData& event) = 0;

protected:
    ~PointerClickHandler() = default;
};

class PointerEnterHandler {
public:
    virtual void onPointerEnter(PointerEventData& event) = 0;

protected:
    ~PointerEnterHandler() = default;
};

class PointerExitHandler {
public:
    virtual void onPointerExit(PointerEventData& event) = 0;

protected:
    ~PointerExitHandler() = default;
};

// Drags begin once a held pointer has moved past the drag threshold.
class BeginDragHandler {
public:
    virtual void onBeginDrag(PointerEventData& event) = 0;

protected:
    ~BeginDragHandler() = default;
};

class DragHandler {
public:
    virtual void onDrag(PointerEventData& event) = 0;

protected:
    ~DragHandler() = default;
};

class EndDragHandler {
public:
    virtual void onEndDrag(PointerEventData& event) = 0;

protected:
    ~EndDragHandler() = default;
};

// The wheel turned over the object; `scrollDelta` says how far.
class ScrollHandler {
public:
    virtual void onScroll(PointerEventData& event) = 0;

protected:
    ~ScrollHandler() = default;
};

}  // namespace engine

namespace engine {

// Told when the event system's selection moves to or away from the object.
class SelectHandler {
public:
    virtual void onSelect() = 0;
    virtual void onDeselect() = 0;

protected:
    ~SelectHandler() = default;
};

}  // namespace engine
