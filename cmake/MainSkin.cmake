# The main program's skin (mainapp/skin, packed there) as programs and tests
# link it: vq_embed_main_skin(target) adds it as resource 111 of type "SKIN".
# Usable before mainapp/ is configured (tools/ comes first).
include(${CMAKE_CURRENT_LIST_DIR}/EmbedResource.cmake)

set(VQ_MAIN_SKIN_ZIP ${CMAKE_BINARY_DIR}/mainapp/skin/vaultiq_skin.zip CACHE INTERNAL "")

function(vq_embed_main_skin target)
  add_dependencies(${target} vq_main_skin)
  vq_embed_resource(TARGET ${target} ID 111 TYPE SKIN FILE ${VQ_MAIN_SKIN_ZIP})
endfunction()
