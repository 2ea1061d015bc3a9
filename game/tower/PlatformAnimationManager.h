#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Moves the flying parts of broken rings: one shared per-frame routine for all of them, on scaled
// time, so the pieces stop in mid-air while the time scale is 0. Lives for the run.
class PlatformAnimationManager : public engine::Component {
public:
    struct AnimationData {
        engine::Vector3 TargetPosition;
        engine::Vector3 TargetAngles;
        float MoveSpeed = 0;
        float RotateSpeed = 0;
        float EndTime = 0;
        std::function<void()> Callback;
    };

    static PlatformAnimationManager* Instance;

    // Starts or replaces the animation of the part.
    void Add(engine::SceneObject* part, engine::Vector3 targetPosition, engine::Vector3 targetAngles, float duration,
             std::function<void()> callback);
    // Ends the part's animation, running its callback first when asked.
    void Remove(engine::SceneObject* part, bool isActivateCallback);
    int Count() const { return static_cast<int>(animDataMap.size() - removedCount); }

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    struct Entry {
        engine::Handle<engine::SceneObject> part;
        AnimationData data;
        // Ended while the frame's ended parts are run: left in place (and skipped) until the
        // last of them has run, so that the others keep their places.
        bool removed = false;
    };
    Entry* Find(const engine::SceneObject* part);
    // The first entry of the part (of a destroyed one for nullptr) taken out of the list.
    void Erase(const engine::SceneObject* part);
    void EraseAt(std::size_t index);
    // Runs the callbacks of the entries that ended this frame, in list order, and takes them out.
    void EndParts();
    engine::Routine C_UpdateAnim();

    // A flat list rather than a map: a break adds a ring's parts at once, and the list keeps its
    // room, so breaking rings allocates nothing.
    std::vector<Entry> animDataMap;
    // Places in animDataMap of the parts that ended this frame.
    std::vector<std::size_t> animEndParts;
    std::size_t removedCount = 0;
    // Moves on at every Add and Remove: a callback that changed the list is told from one that
    // did not.
    std::uint64_t changes = 0;
    bool endingParts = false;
    engine::RoutineHandle animCoroutine;
};
