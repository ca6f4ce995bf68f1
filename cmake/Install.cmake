# cmake --install: the plug-ins where Linux hosts scan for them, the Standalone
# app with a menu entry and an icon, and zeri-render with its manual page and
# bash completion. The same rules fill the Debian package (cmake/Package.cmake).

# Hosts look in <prefix>/lib/vst3 and <prefix>/lib/lv2 only, never in a
# multiarch or lib64 folder, so these are not GNUInstallDirs' LIBDIR.
set(ZERI_VST3_INSTALL_DIR "lib/vst3" CACHE STRING "Where the VST3 bundle goes, relative to the prefix")
set(ZERI_LV2_INSTALL_DIR "lib/lv2" CACHE STRING "Where the LV2 bundle goes, relative to the prefix")

get_target_property(zeri_product ZeriZaRirod JUCE_PRODUCT_NAME)
# The VST3 module sits in <bundle>.vst3/Contents/<architecture>.
get_target_property(zeri_vst3_binary_dir ZeriZaRirod_VST3 LIBRARY_OUTPUT_DIRECTORY)
get_filename_component(zeri_vst3_arch "${zeri_vst3_binary_dir}" NAME)

# Targets rather than the built folders, so that --strip (and the package)
# strips the modules.
install(TARGETS ZeriZaRirod_VST3
  LIBRARY DESTINATION "${ZERI_VST3_INSTALL_DIR}/${zeri_product}.vst3/Contents/${zeri_vst3_arch}")
install(TARGETS ZeriZaRirod_LV2
  LIBRARY DESTINATION "${ZERI_LV2_INSTALL_DIR}/${zeri_product}.lv2")
# The LV2 description is written by a helper after the link.
install(DIRECTORY "$<TARGET_FILE_DIR:ZeriZaRirod_LV2>/"
  DESTINATION "${ZERI_LV2_INSTALL_DIR}/${zeri_product}.lv2"
  FILES_MATCHING PATTERN "*.ttl")

install(TARGETS zeri-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The app's file name is the product name, space included; on the PATH it is
# the desktop entry's lower-case, dashed name.
set(ZERI_APP_NAME zeri-za-rirod)
install(PROGRAMS $<TARGET_FILE:ZeriZaRirod_Standalone> DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME ${ZERI_APP_NAME})
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${ZERI_APP_NAME}\")
    endif()")
endif()

install(FILES dist/${ZERI_APP_NAME}.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES dist/zeri-render.bash DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
  RENAME zeri-render)

include(cmake/AppIcon.cmake)
install(FILES "${ZERI_ICON_SVG}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  RENAME ${ZERI_APP_NAME}.svg)
foreach(size IN LISTS ZERI_ICON_SIZES)
  install(FILES "${ZERI_ICON_DIR}/${size}/${ZERI_APP_NAME}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

# Manual pages and the change log go in compressed, as Debian's policy asks;
# man reads them so in any prefix.
set(zeri_gzipped)
function(zeri_install_gzipped source destination)
  get_filename_component(name "${source}" NAME)
  set(gz "${CMAKE_BINARY_DIR}/gzipped/${name}.gz")
  add_custom_command(OUTPUT "${gz}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/gzipped"
    COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" "${PROJECT_SOURCE_DIR}/${source}" "${gz}"
    DEPENDS "${PROJECT_SOURCE_DIR}/${source}"
    VERBATIM)
  set(zeri_gzipped ${zeri_gzipped} "${gz}" PARENT_SCOPE)
  install(FILES "${gz}" DESTINATION "${destination}")
endfunction()

zeri_install_gzipped(docs/zeri-render.1 "${CMAKE_INSTALL_MANDIR}/man1")
zeri_install_gzipped(docs/zeri-za-rirod.1 "${CMAKE_INSTALL_MANDIR}/man1")
# What Debian asks every package to carry; harmless in any other prefix.
zeri_install_gzipped(dist/changelog "${CMAKE_INSTALL_DATADIR}/doc/zeri-za-rirod")
install(FILES dist/copyright DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/zeri-za-rirod")
add_custom_target(zeri_gzipped_docs ALL DEPENDS ${zeri_gzipped})
