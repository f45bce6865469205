# The Setup program's payload: the product's deliverables, packed the way
# the installer's core reads them (install/cmake/Payload.cmake).
include(${PROJECT_SOURCE_DIR}/install/cmake/Payload.cmake)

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
