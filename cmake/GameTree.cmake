# Assembles build/<preset>/game/ as the program expects to find it:
#   game/pc/bin/gravonne, game/pc/data/, game/pc/videos/, game/lang/,
#   game/GameSpecific/scripts/, game/Shared/Tech/InGame/PC/pcrenderer/shaders/,
#   game/registry.ini
# Data tools add their outputs by appending targets to the global property
# GV_GAME_TREE_DEPS (see tools/CMakeLists.txt).

set(GV_GAME_DIR ${CMAKE_BINARY_DIR}/game)
set(GV_GAME_DIR ${GV_GAME_DIR} CACHE INTERNAL "")

get_property(gv_tree_deps GLOBAL PROPERTY GV_GAME_TREE_DEPS)
# The game's text scripts, when there are any.
set(gv_copy_scripts)
if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/gamescripts)
  set(gv_copy_scripts COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/gamescripts
      ${GV_GAME_DIR}/GameSpecific/scripts)
endif()

add_custom_target(game_tree ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory
          ${GV_GAME_DIR}/pc/bin ${GV_GAME_DIR}/pc/data ${GV_GAME_DIR}/pc/videos ${GV_GAME_DIR}/lang
          ${GV_GAME_DIR}/GameSpecific/scripts
          ${GV_GAME_DIR}/Shared/Tech/InGame/PC/pcrenderer/shaders/vertexshaders
          ${GV_GAME_DIR}/Shared/Tech/InGame/PC/pcrenderer/shaders/pixelshaders
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:gravonne> ${GV_GAME_DIR}/pc/bin/
  # The renderer's shader sources, for the rebuild routines (the game holds its own copy).
  COMMAND ${CMAKE_COMMAND} -E copy_directory
          ${CMAKE_SOURCE_DIR}/src/Shared/Tech/InGame/Pc/pcrenderer/shaders
          ${GV_GAME_DIR}/Shared/Tech/InGame/PC/pcrenderer/shaders
  ${gv_copy_scripts}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/registry.ini ${GV_GAME_DIR}/registry.ini
  COMMENT "Assembling the game tree in ${GV_GAME_DIR}"
  VERBATIM)
add_dependencies(game_tree gravonne)
if(gv_tree_deps)
  add_dependencies(game_tree ${gv_tree_deps})
endif()
