/*
 * Reads each identity value from the engine's application object at every call and keeps no copy
 * here.
 */
#include "framework/util/ApplicationInfo.h"

#include "engine/loop/Application.h"

namespace Larkspan {

std::string ApplicationInfo::Udid() { return engine::Application::identity().deviceId; }
std::string ApplicationInfo::BundleId() { return engine::Application::identity().bundleId; }
std::string ApplicationInfo::Version() { return engine::Application::identity().appVersion; }

}  // namespace Larkspan
