# What Debian expects beside the programs: for each install component
# (cli, gui) a copyright file in Debian's machine-readable form made from
# LICENSE, the Debian changelog and the manual page, gzipped as Debian
# does; the README goes with the batch command.

find_program(QUORVANE_GZIP gzip)
mark_as_advanced(QUORVANE_GZIP)
if(NOT QUORVANE_GZIP)
  message(STATUS "No gzip: the manual pages and the Debian files are not installed")
  install(FILES LICENSE README.md DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quorvane-cli"
          COMPONENT cli)
  return()
endif()

set(quorvane_doc_build "${PROJECT_BINARY_DIR}/doc")
file(MAKE_DIRECTORY "${quorvane_doc_build}")

# Files compressed reproducibly (no name or time in the header), at
# configure time, so that installing needs no build step.
function(quorvane_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  execute_process(COMMAND "${QUORVANE_GZIP}" -9 -n -c "${source}" OUTPUT_FILE "${output}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${source}")
  endif()
endfunction()

# The licence as a copyright file: its text indented by one space, an empty
# line as " .".
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" quorvane_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" quorvane_copyright_line "${quorvane_license}")
set(QUORVANE_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" quorvane_license_body "${quorvane_license}")
string(STRIP "${quorvane_license_body}" quorvane_license_body)
string(REPLACE "\n\n" "\n.\n" quorvane_license_body "${quorvane_license_body}")
string(REPLACE "\n" "\n " QUORVANE_LICENSE_TEXT "${quorvane_license_body}")
configure_file(cmake/debian/copyright.in "${quorvane_doc_build}/copyright" @ONLY)
configure_file(cmake/debian/changelog.in "${quorvane_doc_build}/changelog" @ONLY)
quorvane_gzip("${quorvane_doc_build}/changelog" "${quorvane_doc_build}/changelog.gz")

foreach(page quorvane-cli quorvane)
  quorvane_gzip("${PROJECT_SOURCE_DIR}/docs/man/${page}.1" "${quorvane_doc_build}/${page}.1.gz")
endforeach()

set(quorvane_components cli)
if(QUORVANE_BUILD_UI)
  list(APPEND quorvane_components gui)
endif()
foreach(component ${quorvane_components})
  set(package quorvane-cli)
  set(program quorvane-cli)
  if(component STREQUAL "gui")
    set(package quorvane)
    set(program quorvane)
  endif()
  install(FILES "${quorvane_doc_build}/copyright" "${quorvane_doc_build}/changelog.gz"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component})
  install(FILES "${quorvane_doc_build}/${program}.1.gz"
          DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT ${component})
endforeach()
install(FILES README.md DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quorvane-cli" COMPONENT cli)
