# cpack --config build/CPackConfig.cmake: a Debian package of what cmake/Install.cmake
# installs, for /usr. Its dependencies are read from the binaries (dpkg-shlibdeps).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zeri-za-rirod)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VododiRarez")
set(CPACK_PACKAGE_CONTACT "VododiRarez <plugins@vododirarez.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "de-esser audio plug-in (VST3, LV2, standalone)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Zeri Za-Rirod finds sibilance (s, sh and t sounds) in a movable high
band of a voice and turns that band down while the rest of the signal
passes untouched.

This package holds the VST3 and LV2 plug-ins, a standalone application
with a desktop menu entry, and zeri-render, which de-esses audio files
from the command line, one file or whole folders, and shares large
batches between machines or scheduler array tasks.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vododirarez.com/plugins/zeri-za-rirod")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Control files with the modes Debian's policy asks for.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
