# Skins kept as one source for several languages, with pictures drawn at
# build time: vq_stage_skin(OUTPUT zip DIRECTORY dir [COMMON folder
# LANGUAGES tag...]) lays the skin's "resources" out in <zip>.d/ the way the
# framework reads it, drawing every NAME.png.svg as NAME.png with
# rsvg-convert, and packs that into the ZIP (zuruva_pack_skin).
# <zip>.d/ is also a skin folder the framework can read from the disk.
include(${CMAKE_CURRENT_LIST_DIR}/ZuruvaSkin.cmake)
find_program(VQ_RSVG_CONVERT rsvg-convert REQUIRED)

function(vq_stage_skin)
  zuruva_pack_skin(${ARGN} RSVG_CONVERT ${VQ_RSVG_CONVERT})
endfunction()
