/*
 * Lets animation events start particle effects and sounds by their index in a list.
 */
#include "game/tower/EffectTriggers.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentType.h"
#include "engine/render/ParticleSystem.h"
#include "game/template/AudioController.h"

namespace {
// Animation events call these by name with the index as their argument.
const bool s_Registered = [] {
    engine::ComponentTypes::add<Fx_Trigger>("Fx_Trigger");
    engine::ComponentTypes::add<Sfx_Trigger>("Sfx_Trigger");
    engine::ComponentTypes::method<Fx_Trigger>("playFX", &Fx_Trigger::playFX);
    engine::ComponentTypes::method<Sfx_Trigger>("playSFX", &Sfx_Trigger::playSFX);
    return true;
}();
}  // namespace

void Fx_Trigger::playFX(int fxnum) {
    // A wrong index in an animation event is ignored, and so is an entry whose object is gone.
    if (fxnum < 0 || fxnum >= static_cast<int>(VFX.size())) return;
    if (engine::ParticleSystem* fx = VFX[static_cast<std::size_t>(fxnum)].get()) fx->play();
}

void Sfx_Trigger::playSFX(int sfxnum) {
    // Read anew at each event, so a changed setting takes effect with the next sound; any volume
    // other than exactly 1 mutes these sources.
    isSoundActive = Orchard::AudioController::GetSoundVolume() == 1.0f;
    if (!isSoundActive || sfxnum < 0 || sfxnum >= static_cast<int>(audioSources.size())) return;
    if (engine::AudioSource* source = audioSources[static_cast<std::size_t>(sfxnum)].get()) source->play();
}
