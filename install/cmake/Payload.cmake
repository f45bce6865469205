# Installer payloads: 7z archives (solid, LZMA2 with BCJ2) made at build time
# with 7-Zip from an entries file (see MakePayload.cmake) or a whole folder.
find_program(VQ_7ZIP NAMES 7zz 7z REQUIRED)
set(VQ_SETUP_PAYLOAD_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/MakePayload.cmake CACHE INTERNAL "")
# Debug trees carry sanitized programs of about 700 MB: packing them at the
# strongest level takes minutes of every test build for a few percent of size.
# The archive's format is the same at every level.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(VQ_SETUP_PAYLOAD_LEVEL 1 CACHE STRING "7-Zip compression level of installer payloads")
else()
  set(VQ_SETUP_PAYLOAD_LEVEL 9 CACHE STRING "7-Zip compression level of installer payloads")
endif()

# vq_setup_payload(TARGET name OUTPUT file.7z (ENTRIES file | FOLDER folder) [DEPENDS ...])
function(vq_setup_payload)
  cmake_parse_arguments(P "" "TARGET;OUTPUT;ENTRIES;FOLDER" "DEPENDS" ${ARGN})
  if(P_ENTRIES)
    set(source -DENTRIES=${P_ENTRIES} -DSTAGE=${P_OUTPUT}.stage)
    set(inputs ${P_ENTRIES})
  else()
    set(source -DSTAGE=${P_FOLDER})
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${P_FOLDER}/*)
  endif()
  add_custom_command(OUTPUT ${P_OUTPUT}
    COMMAND ${CMAKE_COMMAND} ${source} -DOUTPUT=${P_OUTPUT} -DSEVENZIP=${VQ_7ZIP}
            -DLEVEL=${VQ_SETUP_PAYLOAD_LEVEL} -P ${VQ_SETUP_PAYLOAD_SCRIPT}
    DEPENDS ${inputs} ${P_DEPENDS} ${VQ_SETUP_PAYLOAD_SCRIPT}
    COMMENT "Packing the installer payload ${P_OUTPUT}")
  add_custom_target(${P_TARGET} DEPENDS ${P_OUTPUT})
endfunction()
