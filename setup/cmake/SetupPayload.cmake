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

# The product's deliverables, by target and place in the payload (empty: the
# target's file name). Called once every folder is configured, so programs
# of folders added after setup/ are found too; missing targets are left out.
function(vq_setup_product_payload output)
  set(deliverables
    "VaultiqMain|" "NuvLoginServer|" "Remover|" "Glance|" "PageHost64|Utils/cef/PageHost64"
    "pagehost_qt_engine|Utils/cef/brz/libchrome.so"
    "Kr|" "ZelBase|" "ZelUtil|" "ZelNetBase|" "UpdateAgent|" "Telemetry|" "OfficeViewer|")
  set(content "")
  set(depends "")
  foreach(pair IN LISTS deliverables)
    string(REPLACE "|" ";" fields "${pair}|")
    list(GET fields 0 target)
    list(GET fields 1 place)
    if(NOT TARGET ${target})
      continue()
    endif()
    if(NOT place)
      set(place "$<TARGET_FILE_NAME:${target}>")
    endif()
    string(APPEND content "${place}|$<TARGET_FILE:${target}>|0755\n")
    list(APPEND depends ${target})
  endforeach()
  if(TARGET vq_main_icon)
    string(APPEND content "icon.png|${CMAKE_BINARY_DIR}/bin/icon.png|0644\n")
    list(APPEND depends vq_main_icon)
  endif()
  if(TARGET vq_login_base)
    string(APPEND content "SZel.ini|${CMAKE_BINARY_DIR}/bin/SZel.ini|0644\n")
  endif()
  file(GENERATE OUTPUT ${output}.entries CONTENT "${content}")
  vq_setup_payload(TARGET vq_setup_product_payload OUTPUT ${output} ENTRIES ${output}.entries DEPENDS ${depends})
endfunction()
