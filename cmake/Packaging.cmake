# The date of the release in the Debian changelog, RFC 5322 style, and on the
# files of the Windows zip and installer.
set(QUORVANE_RELEASE_DATE "Wed, 16 Dec 2026 12:00:00 +0000")

# The Windows build makes a zip and an installer instead.
if(WIN32)
  include(cmake/windows/Packaging.cmake)
  return()
endif()

# Packaging: `cpack -G DEB` in a build folder makes two Debian packages from
# the install components: quorvane-cli (the engine and the batch command,
# no Qt) and, when the window is built, quorvane (the window, which depends
# on quorvane-cli).

# Local builds name the packager as Debian's tools do (DEBFULLNAME, DEBEMAIL);
# releases set QUORVANE_MAINTAINER.
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(quorvane_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(quorvane_default_maintainer "Quorvane developers <developers@quorvane.org>")
endif()
set(QUORVANE_MAINTAINER "${quorvane_default_maintainer}" CACHE STRING
    "Maintainer named in the packages and their changelog: Name <mail>")

include(cmake/InstallDocs.cmake)

set(CPACK_PACKAGE_NAME "quorvane")
set(CPACK_PACKAGE_VENDOR "Quorvane developers")
set(CPACK_PACKAGE_CONTACT "${QUORVANE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# Directories as Debian expects them whatever the packager's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(QUORVANE_BUILD_UI)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME "quorvane-cli")
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "keep KIRN .DAT and .DIS input files in line with a GIS export
Quorvane writes new .DAT and .DIS input files for the KIRN hydrologic
model from the control points of a GIS export, and reports which
identifiers each file gained and lost.

This package holds the batch command, quorvane-cli, which needs no
graphical libraries.")
set(CPACK_DEBIAN_GUI_PACKAGE_NAME "quorvane")
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "window to keep KIRN input files in line with a GIS export
Quorvane writes new .DAT and .DIS input files for the KIRN hydrologic
model from the control points of a GIS export, and reports which
identifiers each file gained and lost.

This package holds the window, quorvane, for the desktop. The batch
command is in the package quorvane-cli.")
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION "science")

# Libraries come from the binaries when dpkg-shlibdeps is at hand (package
# dpkg-dev); otherwise they are named here.
find_program(QUORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(QUORVANE_DPKG_SHLIBDEPS)
set(quorvane_cli_dependency "quorvane-cli (= ${PROJECT_VERSION})")
# The window needs Qt's platform plugins, which no binary links to.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "${quorvane_cli_dependency}, qt6-qpa-plugins")
if(QUORVANE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "libexpat1, libc6, libstdc++6, libgcc-s1")
  string(APPEND CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
         ", libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4)"
         ", libc6, libstdc++6, libgcc-s1")
endif()

include(CPack)

# The package and install checks run the scripts on this build folder, so
# they need what a Release build installs. They share the desktop entry
# made at install time, so never run at once.
if(QUORVANE_BUILD_TESTS AND QUORVANE_BUILD_UI AND UNIX AND CMAKE_BUILD_TYPE STREQUAL "Release")
  add_test(NAME packages_lintian_appstream
           COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/check-packages.sh" "${PROJECT_BINARY_DIR}")
  add_test(NAME install_prefix
           COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/check-install.sh" "${PROJECT_BINARY_DIR}")
  set_tests_properties(packages_lintian_appstream install_prefix PROPERTIES
                       RESOURCE_LOCK quorvane_install TIMEOUT 900)
  set_tests_properties(packages_lintian_appstream PROPERTIES SKIP_RETURN_CODE 77)
endif()
