# Each top-level folder is one library target whose sources are every .cpp below it,
# and whose tests are every *Test.cpp below tests/<module>, linked into one executable.
include_guard(GLOBAL)
set(LS_MODULES "" CACHE INTERNAL "modules built")

# Folders named by EXCLUDE (relative to the module) are left to a library of their own
# (ls_library), for code whose dependencies a module's every user should not carry.
function(ls_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  ls_sources(sources ${PROJECT_SOURCE_DIR}/${name} "*.cpp" "${ARG_EXCLUDE}")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  ls_warnings(${name})
  # Their tests are left out of the module's test program too.
  set_property(TARGET ${name} PROPERTY LS_EXCLUDE ${ARG_EXCLUDE})
  set(LS_MODULES ${LS_MODULES} ${name} CACHE INTERNAL "modules built")
endfunction()

function(ls_module_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  get_property(exclude TARGET ${name} PROPERTY LS_EXCLUDE)
  ls_sources(sources ${PROJECT_SOURCE_DIR}/tests/${name} "*.cpp" "${exclude}")
  ls_test_program(${name} "${sources}" "${ARG_DEPS}" "")
endfunction()

# A library of folders taken out of their modules (EXCLUDE above): every .cpp below FOLDERS
# (relative to the project), and its tests below tests/<folder> in one program, <name>_tests.
function(ls_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources "")
  foreach(folder IN LISTS ARG_FOLDERS)
    ls_sources(found ${PROJECT_SOURCE_DIR}/${folder} "*.cpp" "")
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  ls_warnings(${name})
  set_property(TARGET ${name} PROPERTY LS_FOLDERS ${ARG_FOLDERS})
endfunction()

# The tests of an ls_library; `DEPS` are what they link beyond the library and the test support.
function(ls_library_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;PROPERTIES" ${ARGN})
  get_property(folders TARGET ${name} PROPERTY LS_FOLDERS)
  set(sources "")
  foreach(folder IN LISTS folders)
    ls_sources(found ${PROJECT_SOURCE_DIR}/tests/${folder} "*.cpp" "")
    list(APPEND sources ${found})
  endforeach()
  ls_test_program(${name} "${sources}" "${ARG_DEPS}" "${ARG_PROPERTIES}")
endfunction()

# <name>_tests of these sources (none without sources), labelled <name>, with further ctest
# properties as key-value pairs.
function(ls_test_program name sources deps properties)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${name} test_support ${deps} GTest::gmock GTest::gtest_main)
  ls_warnings(${name}_tests)
  gtest_discover_tests(${name}_tests
    PROPERTIES LABELS ${name} ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()

# The files matching `pattern` below `root`, without those below the `exclude` folders.
function(ls_sources out root pattern exclude)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${root}/${pattern})
  foreach(folder IN LISTS exclude)
    list(FILTER found EXCLUDE REGEX "^${root}/${folder}/")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(ls_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12's optimiser warns about `"literal" + std::string` inside libstdc++ itself (a known
  # false positive, fixed in GCC 13); it would drown real warnings in optimised builds.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<NOT:$<CONFIG:Debug>>>:-Wno-restrict>)
endfunction()
