#pragma once

namespace engine {
class SceneObject;
}
class SkinStore;
class SkinStore_new;

// The two skin stores built in code for 1080 x 1920: the title and gem balance at the top, the
// selected skin's info area and action buttons in the middle, the scrolling grid of three cells
// a row below. Each is built closed (inactive) under the given parent; the menu's skin button
// opens it.
class SkinStoreScreens {
public:
    SkinStoreScreens() = delete;

    static SkinStore* BuildSkinStore(engine::SceneObject* parent);
    static SkinStore_new* BuildSkinStoreNew(engine::SceneObject* parent);
};
