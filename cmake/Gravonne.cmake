# Shared build settings and helpers for the game's libraries and tests.

macro(gv_setup_flags)
  add_compile_options(-Wall -Wextra -fcheck-new)
  if(GV_WERROR)
    add_compile_options(-Werror)
  endif()
  if(GV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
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
# Every program links the game's heap (operator new/delete) as an object.
function(gv_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:gv_memory>)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# gv_test(<name> [SOURCES ...] [LIBS ...] [LABELS ...])
# One GoogleTest executable (every .cpp file of the folder unless SOURCES are given);
# its main() sets up headless mode first.
function(gv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  gv_executable(${name} SOURCES ${ARG_SOURCES} LIBS gv_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
  # Listing a test program's tests runs it; on a loaded machine that can take longer
  # than the default five seconds.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS "${ARG_LABELS}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
