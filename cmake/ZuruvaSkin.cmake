# Skins of the UI framework: packed into a ZIP at build time and linked into
# programs as resource 111 of type "SKIN".
include(${CMAKE_CURRENT_LIST_DIR}/EmbedResource.cmake)

# zuruva_pack_skin(OUTPUT zip DIRECTORY dir [COMMON folder LANGUAGES tag...]
# [RSVG_CONVERT program]): packs the "resources" tree of a skin folder into a
# ZIP archive. With LANGUAGES, the skin keeps one source of what the
# languages share in themes/<COMMON>/; with RSVG_CONVERT, every NAME.png.svg
# is drawn as NAME.png. Either way it is laid out first (SkinExpand.cmake) in
# <zip>.d/, a folder the framework can also read from the disk.
function(zuruva_pack_skin)
  cmake_parse_arguments(S "" "OUTPUT;DIRECTORY;COMMON;RSVG_CONVERT" "LANGUAGES" ${ARGN})
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${S_DIRECTORY}/resources/*)
  if(NOT S_LANGUAGES AND NOT S_RSVG_CONVERT)
    add_custom_command(OUTPUT ${S_OUTPUT}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${S_OUTPUT}
      COMMAND ${CMAKE_COMMAND} -E tar cf ${S_OUTPUT} --format=zip --mtime=2000-01-01 -- resources
      WORKING_DIRECTORY ${S_DIRECTORY}
      DEPENDS ${_files}
      COMMENT "Packing the skin ${S_OUTPUT}")
    return()
  endif()
  set(_stage ${S_OUTPUT}.d)
  string(REPLACE ";" "," _languages "${S_LANGUAGES}")
  add_custom_command(OUTPUT ${S_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${S_DIRECTORY} -DSTAGE=${_stage} "-DCOMMON=${S_COMMON}"
            "-DLANGUAGES=${_languages}" "-DRSVG_CONVERT=${S_RSVG_CONVERT}" -P ${ZURUVA_SKIN_EXPAND}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${S_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E chdir ${_stage}
            ${CMAKE_COMMAND} -E tar cf ${S_OUTPUT} --format=zip --mtime=2000-01-01 -- resources
    DEPENDS ${_files} ${ZURUVA_SKIN_EXPAND}
    COMMENT "Packing the skin ${S_OUTPUT}")
endfunction()
set(ZURUVA_SKIN_EXPAND ${CMAKE_CURRENT_LIST_DIR}/SkinExpand.cmake)

# The framework's own test skin (packed by zuruva/CMakeLists.txt).
set(ZURUVA_TEST_SKIN_ZIP ${CMAKE_BINARY_DIR}/zuruva/test_skin.zip)

# zuruva_embed_test_skin(target): links the test skin into a test or tool.
function(zuruva_embed_test_skin target)
  add_dependencies(${target} zuruva_test_skin)
  vq_embed_resource(TARGET ${target} ID 111 TYPE SKIN FILE ${ZURUVA_TEST_SKIN_ZIP})
endfunction()
