/*
 * Builds the shared registry on first use and ties its emptying to the test reset.
 */
#include "framework/core/ServiceLocator.h"

#include "engine/core/ProcessRegistry.h"

namespace Larkspan {

ServiceLocator& ServiceLocator::Default() {
    static ServiceLocator _Default;
    static engine::ResetOnTestReset reset{"ServiceLocator.Default", [] { _Default.Clear(); }};
    return _Default;
}

}  // namespace Larkspan
