/*
 * Makes a new zone fully transparent and pins its anchors to the parent's corners, so it follows
 * resizes.
 */
#include "engine/ui/PointerZone.h"

#include "engine/ui/RectTransform.h"

namespace engine {

void PointerZone::onCreate() {
    Graphic::onCreate();
    setColor({1, 1, 1, 0});
    RectTransform& rt = rectTransform();
    rt.setAnchorMin({0, 0});
    rt.setAnchorMax({1, 1});
    rt.setSizeDelta({0, 0});
    rt.setAnchoredPosition({0, 0});
}

}  // namespace engine
