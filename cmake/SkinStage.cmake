# Skins kept as one source for several languages, with pictures drawn at
# build time: vq_stage_skin(OUTPUT zip DIRECTORY dir [COMMON folder
# LANGUAGES tag...]) lays the skin's "resources" out in <zip>.d/ the way the
# framework reads it (SkinStageExpand.cmake) and packs that into the ZIP.
# <zip>.d/ is also a skin folder the framework can read from the disk.
include(${CMAKE_CURRENT_LIST_DIR}/EmbedResource.cmake)
find_program(VQ_RSVG_CONVERT rsvg-convert REQUIRED)
set(VQ_SKIN_STAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SkinStageExpand.cmake)

function(vq_stage_skin)
  cmake_parse_arguments(S "" "OUTPUT;DIRECTORY;COMMON" "LANGUAGES" ${ARGN})
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${S_DIRECTORY}/resources/*)
  string(REPLACE ";" "," _languages "${S_LANGUAGES}")
  add_custom_command(OUTPUT ${S_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${S_DIRECTORY} -DSTAGE=${S_OUTPUT}.d "-DCOMMON=${S_COMMON}"
            "-DLANGUAGES=${_languages}" -DRSVG_CONVERT=${VQ_RSVG_CONVERT} -P ${VQ_SKIN_STAGE_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${S_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E chdir ${S_OUTPUT}.d
            ${CMAKE_COMMAND} -E tar cf ${S_OUTPUT} --format=zip --mtime=2000-01-01 -- resources
    DEPENDS ${_files} ${VQ_SKIN_STAGE_SCRIPT}
    COMMENT "Packing the skin ${S_OUTPUT}")
endfunction()
