# Run at install time: writes the desktop entry with the absolute path of
# the installed window, so that a menu finds it without PATH (a ~/.local
# install included). Needs QUORVANE_DESKTOP_SOURCE, _OUTPUT and _BINDIR;
# CMAKE_INSTALL_PREFIX is the prefix being installed to.
cmake_path(ABSOLUTE_PATH QUORVANE_DESKTOP_BINDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
           NORMALIZE OUTPUT_VARIABLE bindir)
set(program "${bindir}/quorvane")
# Quoted, with the desktop entry's escapes, when the path holds characters
# that an Exec key reserves.
if(program MATCHES "^[A-Za-z0-9/._+~-]+$")
  set(QUORVANE_DESKTOP_EXEC "${program}")
else()
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${program}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(QUORVANE_DESKTOP_EXEC "\"${quoted}\"")
endif()
configure_file("${QUORVANE_DESKTOP_SOURCE}" "${QUORVANE_DESKTOP_OUTPUT}" @ONLY)
