# Skins of the UI framework: packed into a ZIP at build time and linked into
# programs as resource 111 of type "SKIN".
include(${CMAKE_CURRENT_LIST_DIR}/EmbedResource.cmake)

# zuruva_pack_skin(OUTPUT zip DIRECTORY dir): packs the "resources" tree of a
# skin folder into a ZIP archive.
function(zuruva_pack_skin)
  cmake_parse_arguments(S "" "OUTPUT;DIRECTORY" "" ${ARGN})
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${S_DIRECTORY}/resources/*)
  add_custom_command(OUTPUT ${S_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${S_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${S_OUTPUT} --format=zip --mtime=2000-01-01 -- resources
    WORKING_DIRECTORY ${S_DIRECTORY}
    DEPENDS ${_files}
    COMMENT "Packing the skin ${S_OUTPUT}")
endfunction()

# The framework's own test skin (packed by zuruva/CMakeLists.txt).
set(ZURUVA_TEST_SKIN_ZIP ${CMAKE_BINARY_DIR}/zuruva/test_skin.zip)

# zuruva_embed_test_skin(target): links the test skin into a test or tool.
function(zuruva_embed_test_skin target)
  add_dependencies(${target} zuruva_test_skin)
  vq_embed_resource(TARGET ${target} ID 111 TYPE SKIN FILE ${ZURUVA_TEST_SKIN_ZIP})
endfunction()
