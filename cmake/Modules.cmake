# Each top-level folder is one library target whose sources are every .cpp below it,
# and whose tests are every *Test.cpp below tests/<module>, linked into one executable.
include_guard(GLOBAL)
set(LS_MODULES "" CACHE INTERNAL "modules built")

function(ls_module name)
  cmake_parse_arguments(ARG "OPTIONAL" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${name}/*.cpp)
  if(ARG_OPTIONAL AND NOT sources)
    return()
  endif()
  # A module named as a dependency that has no sources (so no target) yet is left out; imported
  # packages ("Threads::Threads") always stay.
  set(deps "")
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep} OR dep MATCHES "::")
      list(APPEND deps ${dep})
    endif()
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${deps} PRIVATE ${ARG_PRIVATE_DEPS})
  ls_warnings(${name})
  set(LS_MODULES ${LS_MODULES} ${name} CACHE INTERNAL "modules built")
endfunction()

function(ls_module_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${name} test_support ${ARG_DEPS}
                        GTest::gmock GTest::gtest_main)
  ls_warnings(${name}_tests)
  gtest_discover_tests(${name}_tests
    PROPERTIES LABELS ${name}
    DISCOVERY_TIMEOUT 60)
endfunction()

function(ls_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
