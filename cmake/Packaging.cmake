# Packaging: `cpack -G DEB` builds a Debian package of the window, the batch
# command, the desktop entry and the icon.
set(CPACK_PACKAGE_NAME "quorvane")
set(CPACK_PACKAGE_VENDOR "Quorvane developers")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <quorvane@localhost>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Keeps KIRN .DAT and .DIS input files in line with a GIS export")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane writes new .DAT and .DIS input files for the KIRN hydrologic model from\n\
the control points of a GIS export, and reports which identifiers each file gained\n\
and lost. It has a window (quorvane) and a batch command (quorvane-cli).")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The window needs Qt's platform plugins, which no binary links to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The libraries come from the binaries themselves when dpkg-shlibdeps is at
# hand (package dpkg-dev); otherwise they are named here.
find_program(QUORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(QUORVANE_DPKG_SHLIBDEPS)
if(QUORVANE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
         ", libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4)"
         ", libexpat1, libc6, libstdc++6, libgcc-s1")
endif()

include(CPack)
