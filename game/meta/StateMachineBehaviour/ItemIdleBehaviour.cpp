#include "game/meta/StateMachineBehaviour/ItemIdleBehaviour.h"

#include "engine/loop/Time.h"
#include "engine/random/Random.h"

void ItemIdleBehaviour::OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
    if (timer > 0) {
        timer -= engine::Time::deltaTime();
        return;
    }
    timer = engine::Random::range(randomMinTime, randomMaxTime);
    // The names are animator content: an emptied list only pauses.
    if (idleNames.empty()) return;
    int index = engine::Random::range(0, static_cast<int>(idleNames.size()));
    // A fraction of the idle state's length, not seconds.
    animator.crossFade(idleNames[static_cast<std::size_t>(index)], timer / 2);
}
