/*
 * Keeps the opt-out flag in the settings store, saving it before the event goes out so that a
 * listener reading it back finds it set.
 */
#include "framework/privacy/PrivacyHelper.h"

#include "engine/settings/Settings.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveKeys.h"

namespace Larkspan {

bool PrivacyHelper::IsOptOut() const { return engine::Settings::getInt(SaveKeys::IS_OPT_OUT, 0) != 0; }

void PrivacyHelper::SetIsOptOut(bool value) {
    engine::Settings::setInt(SaveKeys::IS_OPT_OUT, value ? 1 : 0);
    engine::Settings::save();
    if (value) EventCenter::PostEvent<OnOptOutEvent>();
}

}  // namespace Larkspan
