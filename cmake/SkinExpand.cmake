# Run by zuruva_pack_skin and vq_stage_skin (cmake -P): lays a skin source
# out the way the framework reads it, in STAGE.
#
#   -DSOURCE=<skin folder holding "resources"> -DSTAGE=<folder to fill>
#   -DCOMMON=<theme folder the languages share, e.g. "common", or empty>
#   -DLANGUAGES=<tag,tag,...> (with COMMON)
#   -DRSVG_CONVERT=<rsvg-convert, or empty to leave drawings as they are>
#
# Everything but the shared theme folder is copied as it is. For each
# language tag, the shared folder's files go into themes/<tag>/ unless the
# language has a file of that path itself (a per-language layout overrides
# the shared one). Each language's global.xml becomes one document: its own
# definitions first (the first definition of a name wins), then the shared
# ones. Last, with RSVG_CONVERT, every "NAME.png.svg" becomes "NAME.png"
# beside it, drawn at the drawing's own size, for the places that ask for a
# PNG by name.
cmake_minimum_required(VERSION 3.20)
foreach(var SOURCE STAGE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "SkinExpand: ${var} is not set")
  endif()
endforeach()
if(NOT "${COMMON}" STREQUAL "" AND "${LANGUAGES}" STREQUAL "")
  message(FATAL_ERROR "SkinExpand: a shared folder (COMMON) needs LANGUAGES")
endif()

string(REPLACE "," ";" LANGUAGES "${LANGUAGES}")
set(_res "${SOURCE}/resources")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/resources")

# The children of a global.xml's root element, as text.
function(_global_body path out)
  set(_body "")
  if(EXISTS "${path}")
    file(READ "${path}" _text)
    string(REGEX REPLACE "^.*<Global[^>]*>" "" _text "${_text}")
    string(REGEX REPLACE "</Global>.*$" "" _body "${_text}")
  endif()
  set(${out} "${_body}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE "${_res}" "${_res}/*")
foreach(_file IN LISTS _files)
  if("${COMMON}" STREQUAL "" OR NOT _file MATCHES "^themes/${COMMON}/")
    get_filename_component(_dir "${STAGE}/resources/${_file}" DIRECTORY)
    file(COPY "${_res}/${_file}" DESTINATION "${_dir}")
  endif()
endforeach()

if(NOT "${COMMON}" STREQUAL "")
  set(_common "${_res}/themes/${COMMON}")
  file(GLOB_RECURSE _shared RELATIVE "${_common}" "${_common}/*")
  _global_body("${_common}/default/global.xml" _shared_body)
  foreach(_tag IN LISTS LANGUAGES)
    set(_theme "${STAGE}/resources/themes/${_tag}")
    foreach(_file IN LISTS _shared)
      if(NOT _file STREQUAL "default/global.xml" AND NOT EXISTS "${_res}/themes/${_tag}/${_file}")
        get_filename_component(_dir "${_theme}/${_file}" DIRECTORY)
        file(COPY "${_common}/${_file}" DESTINATION "${_dir}")
      endif()
    endforeach()
    _global_body("${_res}/themes/${_tag}/default/global.xml" _own_body)
    file(WRITE "${_theme}/default/global.xml"
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Global>${_own_body}${_shared_body}</Global>\n")
  endforeach()
endif()

if(NOT "${RSVG_CONVERT}" STREQUAL "")
  file(GLOB_RECURSE _drawings "${STAGE}/resources/*.png.svg")
  foreach(_svg IN LISTS _drawings)
    string(REGEX REPLACE "\\.svg$" "" _png "${_svg}")
    execute_process(COMMAND "${RSVG_CONVERT}" --format=png --output "${_png}" "${_svg}" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "SkinExpand: cannot draw ${_svg}")
    endif()
    file(REMOVE "${_svg}")
  endforeach()
endif()
