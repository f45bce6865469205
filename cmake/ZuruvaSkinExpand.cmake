# Run by zuruva_pack_skin (cmake -P): lays a skin source out the way the
# framework reads it, in STAGE.
#
#   -DSOURCE=<skin folder holding "resources"> -DSTAGE=<folder to fill>
#   -DCOMMON=<theme folder shared by every language, e.g. "common">
#   -DLANGUAGES=<tag,tag,...>
#
# Everything but the shared theme folder is copied as it is. For each
# language tag, the shared folder's files go into themes/<tag>/ and the
# language's own files on top of them (a per-language layout overrides the
# shared one of the same path). Each global.xml becomes one document: the
# language's own definitions first (the first definition of a name wins),
# then the shared ones.
cmake_minimum_required(VERSION 3.20)
foreach(var SOURCE STAGE COMMON LANGUAGES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ZuruvaSkinExpand: ${var} is not set")
  endif()
endforeach()

string(REPLACE "," ";" LANGUAGES "${LANGUAGES}")
set(_res "${SOURCE}/resources")
set(_common "${_res}/themes/${COMMON}")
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
  if(NOT _file MATCHES "^themes/${COMMON}/")
    get_filename_component(_dir "${STAGE}/resources/${_file}" DIRECTORY)
    file(COPY "${_res}/${_file}" DESTINATION "${_dir}")
  endif()
endforeach()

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
