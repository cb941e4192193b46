# Writes a C++ source holding the renderer's shader programs as text:
#   g_VertexProgram_<name>[] for shaders/vertexshaders/<name>.vhl
#   g_PixelProgram_<name>[]  for shaders/pixelshaders/<name>.psa
# Run as: cmake -DSHADER_DIR=<shaders folder> -DOUTPUT=<file.cpp> -P EmbedShaders.cmake

file(GLOB vertex_programs ${SHADER_DIR}/vertexshaders/*.vhl)
file(GLOB pixel_programs ${SHADER_DIR}/pixelshaders/*.psa)
list(SORT vertex_programs)
list(SORT pixel_programs)

set(text "// Generated from the renderer's shader folders by cmake/EmbedShaders.cmake.\n\n")
function(embed prefix path)
  get_filename_component(name ${path} NAME_WE)
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
         bytes "${bytes}")
  set(text "${text}extern const char ${prefix}${name}[];\nconst char ${prefix}${name}[] = {\n    ${bytes}0x00};\n\n"
      PARENT_SCOPE)
endfunction()
foreach(path IN LISTS vertex_programs)
  embed(g_VertexProgram_ ${path})
endforeach()
foreach(path IN LISTS pixel_programs)
  embed(g_PixelProgram_ ${path})
endforeach()

# Only rewrite when something changed, so that the library is not rebuilt for nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
