# Shared build settings and helpers for the game's libraries and tests.

macro(gv_setup_flags)
  # Each target's sources are compiled in batches, one translation unit a batch: the
  # headers every file includes (the standard library, the game's own, GoogleTest) are
  # then parsed and their inline code generated once a batch instead of once a file.
  # Helpers local to a file live in a namespace named after the file, so that files of
  # one batch never clash. GV_UNITY=OFF builds file by file (to check a file alone).
  option(GV_UNITY "Compile each target's sources in batches (unity build)" ON)
  set(CMAKE_UNITY_BUILD ${GV_UNITY})
  set(GV_UNITY_BATCH 8 CACHE STRING "Sources in one batch of a unity build")
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${GV_UNITY_BATCH})
  add_compile_options(-Wall -Wextra -fcheck-new)
  if(GV_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes every file a batch includes for a header, and warns of a type that derives
    # from one in the file's anonymous namespace as it would of one in a header.
    add_compile_options(-Wno-subobject-linkage)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12's optimiser warns falsely of overlapping copies when a string literal is
    # added to a temporary std::string (GCC bug 105329).
    add_compile_options(-Wno-restrict)
  endif()
  if(GV_WERROR)
    add_compile_options(-Werror)
  endif()
  # Programs record only the shared libraries they call: a test program that draws
  # nothing does not load FFmpeg's or X11's at start.
  add_link_options(-Wl,--as-needed)
  # lld links the large sanitizer programs about three times faster than the default
  # linker; every build links some two hundred programs.
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld GV_HAVE_LLD)
  if(GV_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
  if(GV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    # A position-dependent program has no relative relocations to apply at start: with
    # the sanitizers' metadata that is most of a test process's start-up time.
    add_link_options(-fsanitize=address,undefined -no-pie)
  endif()
  if(GV_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g)
    add_link_options(-fsanitize=thread)
  endif()
  if(GV_DEBUG_LOG)
    add_compile_definitions(GV_DEBUG_LOG=1)
  endif()
endmacro()

# gv_library(<name> [SOURCES ...] [EXCLUDE ...] [DEPS ...])
# A static library of one folder: every .cpp file of the folder (not of its
# subfolders) unless SOURCES are given, less EXCLUDE. DEPS are linked publicly;
# static libraries may depend on one another in a cycle, CMake repeats them on the
# link line.
function(gv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(x IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM ARG_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  if(NOT ARG_SOURCES)
    # Only headers so far.
    add_library(${name} INTERFACE)
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  set_target_properties(${name} PROPERTIES LINK_INTERFACE_MULTIPLICITY 4)
endfunction()

# gv_executable(<name> SOURCES ... [LIBS ...])
# Every program links the game's heap (operator new/delete) and the sanitizer
# run-time's defaults as objects.
function(gv_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:gv_memory> $<TARGET_OBJECTS:gv_sanitizer_defaults>)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# gv_test(<name> [ISOLATED] [SOURCES ...] [LIBS ...] [LABELS ...])
# One GoogleTest executable (every .cpp file of the folder unless SOURCES are given);
# its main() sets up headless mode first. By default CTest runs the whole program as one
# test, in one process: a failure or a crash is reported under the name of the GoogleTest
# case that was running ("[ RUN      ]" is printed before each). ISOLATED programs (and
# every e2e program) run each of their tests in a process of its own, for tests that
# start the game as a new process would or probe a backend once per process.
function(gv_test name)
  cmake_parse_arguments(ARG "ISOLATED" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  gv_executable(${name} SOURCES ${ARG_SOURCES} LIBS gv_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
  # GoogleTest and the common standard headers come precompiled (tests/support).
  target_precompile_headers(${name} REUSE_FROM gv_testsupport)
  # The software renderer draws in the test's own thread: the suite runs one test a core,
  # and a rasterizer thread a core in every test process only adds switching between them.
  set(gv_test_env "LP_NUM_THREADS=0")
  if(ARG_ISOLATED OR "e2e" IN_LIST ARG_LABELS)
    # Listing a test program's tests runs it; on a loaded machine that can take longer
    # than the default five seconds.
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${gv_test_env}"
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${gv_test_env}")
  endif()
endfunction()
