/*
 * Makes the landing method reachable by name during static initialisation, so an animation event
 * that carries that name ends in OnHitGround, which posts OnModelHitGround to the event centre.
 */
#include "game/tower/SkinAnimationEventSender.h"

#include "engine/core/ComponentType.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"

namespace {
// Animation events call methods by name.
const bool s_Registered = [] {
    engine::ComponentTypes::add<SkinAnimationEventSender>("SkinAnimationEventSender");
    engine::ComponentTypes::method<SkinAnimationEventSender>(SkinAnimationEventSender::HIT_GROUND_EVENT,
                                                             &SkinAnimationEventSender::OnHitGround);
    // The value is unused: it lets the registrations run as a constant's initialiser.
    return true;
}();
}  // namespace

SkinAnimationEventSender::~SkinAnimationEventSender() = default;

void SkinAnimationEventSender::OnHitGround() { Larkspan::EventCenter::PostEvent<OnModelHitGround>(); }
