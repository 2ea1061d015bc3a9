#pragma once

namespace engine {

// Whether this binary is a development build: every build but a release one (NDEBUG), and a
// release one only when configured as one (-DLS_DEVELOPMENT_BUILD=ON). It is the default of an
// application's identity, which turns the assertion switch and debug-only logging on.
#if !defined(NDEBUG) || defined(LS_DEVELOPMENT_BUILD)
inline constexpr bool kBuiltForDevelopment = true;
#else
inline constexpr bool kBuiltForDevelopment = false;
#endif

}  // namespace engine
