#pragma once

#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "tests/framework/support/FrameworkEnvironment.h"

namespace Larkspan::testing {

// The configuration the save tests run under: debug lines on, the test cipher key, and the
// two switches the store reads, as given.
inline void UseSaveEnvironment(bool encryptSaveData, bool saveKeyNotFoundWarning = false) {
    UseEnvironment({{"isDebugBuild", engine::Value(true)},
                    {"encryptSaveData", engine::Value(encryptSaveData)},
                    {"saveKeyNotFoundWarning", engine::Value(saveKeyNotFoundWarning)}});
    GlobalContext::Environment().encryptSaveData = encryptSaveData;
    GlobalContext::Environment().saveKeyNotFoundWarning = saveKeyNotFoundWarning;
}

}  // namespace Larkspan::testing
