/*
 * Gives the three state operations empty bodies, so a derived script overrides just the ones it
 * needs.
 */
#include "game/meta/StateMachineBehaviour/CharacterBehaviourBase.h"

void CharacterBehaviourBase::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) {}
void CharacterBehaviourBase::OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo&, int) {}
void CharacterBehaviourBase::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&, int) {}
