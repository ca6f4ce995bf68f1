# The app's icon is the face's own logo (face/VellLogo.cpp, the SVG the face
# draws) on the face's panel gradient, written as a scalable SVG and rasterised
# at the sizes desktops ask for.

file(READ "${PROJECT_SOURCE_DIR}/face/VellLogo.cpp" zeri_logo_source)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/face/VellLogo.cpp")
# Its drawing, in its own 100 x 100 view box, without the outer <svg> element.
if(NOT zeri_logo_source MATCHES "R\"svg\\(<svg[^>]*viewBox=\"0 0 100 100\"[^>]*>(.*)</svg>\\)svg\"")
  message(FATAL_ERROR "face/VellLogo.cpp: no 100 x 100 SVG logo found for the app icon")
endif()
set(zeri_logo_drawing "${CMAKE_MATCH_1}")

set(ZERI_ICON_DIR "${CMAKE_BINARY_DIR}/icons")
set(ZERI_ICON_SVG "${ZERI_ICON_DIR}/${ZERI_APP_NAME}.svg")
file(WRITE "${ZERI_ICON_SVG}.in" "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\" width=\"256\" height=\"256\">
  <defs>
    <linearGradient id=\"panel\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">
      <stop offset=\"0\" stop-color=\"#232324\"/>
      <stop offset=\"1\" stop-color=\"#0e0e0f\"/>
    </linearGradient>
  </defs>
  <rect x=\"3\" y=\"3\" width=\"94\" height=\"94\" rx=\"16\" fill=\"url(#panel)\" stroke=\"#000000\" stroke-opacity=\"0.41\" stroke-width=\"1\"/>
  <g transform=\"translate(15 15) scale(0.7)\" opacity=\"0.86\">${zeri_logo_drawing}</g>
</svg>
")
# Rewritten only when it changed, so the rasterised sizes stay up to date.
configure_file("${ZERI_ICON_SVG}.in" "${ZERI_ICON_SVG}" COPYONLY)

set(ZERI_ICON_SIZES 16 22 24 32 48 64 128 256)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(zeri_icon_pngs)
foreach(size IN LISTS ZERI_ICON_SIZES)
  set(png "${ZERI_ICON_DIR}/${size}/${ZERI_APP_NAME}.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ZERI_ICON_DIR}/${size}"
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output "${png}" "${ZERI_ICON_SVG}"
    DEPENDS "${ZERI_ICON_SVG}"
    VERBATIM)
  list(APPEND zeri_icon_pngs "${png}")
endforeach()
add_custom_target(zeri_app_icons ALL DEPENDS ${zeri_icon_pngs})
