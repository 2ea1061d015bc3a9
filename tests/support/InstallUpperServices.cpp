// Linked into the test programs whose tests run the global context and the cloud save as the app
// runs them (see CMakeLists.txt), not into the shared support library.
#include "tests/support/UpperServices.h"

namespace {

// Once for the whole program, before any test runs; a test reset keeps it, as it keeps every
// other piece of start-up wiring.
[[maybe_unused]] const bool s_Installed = (test_support::InstallUpperServices(), true);

}  // namespace
