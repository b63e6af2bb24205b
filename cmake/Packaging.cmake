# The date of the release, RFC 5322 style, on the files of the Windows zip
# and installer: the date of the newest entry of the Debian changelog, so
# that a release sets it in one place.
file(STRINGS debian/changelog quorvane_changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT quorvane_changelog_trailer MATCHES ">  ([^\n]+)$")
  message(FATAL_ERROR "debian/changelog: no date in its newest entry's last line")
endif()
set(QUORVANE_RELEASE_DATE "${CMAKE_MATCH_1}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS debian/changelog)

# The Windows build makes a zip and an installer instead.
if(WIN32)
  include(cmake/windows/Packaging.cmake)
  return()
endif()

# The Debian packages are built from debian/ (`dpkg-buildpackage -us -uc -b`),
# with debhelper installing the documentation its own way.
include(cmake/InstallDocs.cmake)

# The package check builds the packages from a copy of the source tree (a
# full build of its own); the install check installs this build folder.
if(QUORVANE_BUILD_TESTS AND QUORVANE_BUILD_UI AND UNIX AND CMAKE_BUILD_TYPE STREQUAL "Release")
  add_test(NAME debian_packages
           COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/check-packages.sh" "${PROJECT_SOURCE_DIR}")
  add_test(NAME install_prefix
           COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/check-install.sh" "${PROJECT_BINARY_DIR}")
  set_tests_properties(debian_packages PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 2400)
  set_tests_properties(install_prefix PROPERTIES TIMEOUT 900)
endif()
