# The Windows delivery, made with everything else by scripts/package-windows.sh:
# quorvane-<version>-win64.zip (the programs, README, licence and examples)
# and, when makensis is found, the per-user installer
# quorvane-<version>-win64-setup.exe. The test windows_installer installs,
# runs and uninstalls it under Wine.

set(quorvane_windows_programs quorvane-cli)
# The native window joins the delivery as soon as its target exists.
if(TARGET quorvane)
  list(APPEND quorvane_windows_programs quorvane)
  set(quorvane_windows_window 1)
else()
  set(quorvane_windows_window 0)
endif()

find_program(QUORVANE_MAKENSIS makensis)
mark_as_advanced(QUORVANE_MAKENSIS)
set(quorvane_makensis "${QUORVANE_MAKENSIS}")
set(quorvane_windows_name "quorvane-${PROJECT_VERSION}-win64")
set(quorvane_windows_outputs "${PROJECT_BINARY_DIR}/${quorvane_windows_name}.zip")
if(QUORVANE_MAKENSIS)
  list(APPEND quorvane_windows_outputs "${PROJECT_BINARY_DIR}/${quorvane_windows_name}-setup.exe")
else()
  set(quorvane_makensis "")
  message(STATUS "No makensis: no Windows installer (bash scripts/install-deps.sh windows)")
endif()

set(quorvane_windows_program_files)
foreach(program ${quorvane_windows_programs})
  list(APPEND quorvane_windows_program_files "$<TARGET_FILE:${program}>")
endforeach()
add_custom_command(
  OUTPUT ${quorvane_windows_outputs}
  COMMAND bash scripts/package-windows.sh "${PROJECT_BINARY_DIR}" "${PROJECT_VERSION}"
          "${QUORVANE_RELEASE_DATE}" "${CMAKE_STRIP}" "${quorvane_makensis}"
          ${quorvane_windows_program_files}
  DEPENDS ${quorvane_windows_programs} scripts/package-windows.sh packaging/windows/quorvane.nsi
          packaging/windows/README.txt LICENSE examples/export.xml examples/kirn.dat examples/kirn.dis
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  COMMENT "Making the Windows zip and installer"
  VERBATIM)
add_custom_target(windows_packages ALL DEPENDS ${quorvane_windows_outputs})

if(QUORVANE_BUILD_TESTS)
  add_test(NAME windows_installer
           COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/check-windows-installer.sh"
                   "${PROJECT_BINARY_DIR}" "${quorvane_windows_name}" ${quorvane_windows_window})
  set_tests_properties(windows_installer PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
