# What an install into a prefix holds beside the programs: the manual pages,
# the user README, the licence and the examples. Debian's packaging turns
# this off and installs them with debhelper (compressed, with a copyright
# file and a changelog instead of the licence).
option(QUORVANE_INSTALL_DOCS "Install the manual pages, README, licence and examples" ON)
if(NOT QUORVANE_INSTALL_DOCS)
  return()
endif()

set(quorvane_cli_doc "${CMAKE_INSTALL_DATADIR}/doc/quorvane-cli")
install(FILES docs/man/quorvane-cli.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT cli)
install(FILES docs/user/README.md LICENSE DESTINATION "${quorvane_cli_doc}" COMPONENT cli)
install(FILES examples/export.xml examples/kirn.dat examples/kirn.dis
        DESTINATION "${quorvane_cli_doc}/examples" COMPONENT cli)
if(QUORVANE_BUILD_UI)
  install(FILES docs/man/quorvane.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT gui)
  install(FILES LICENSE DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quorvane" COMPONENT gui)
endif()
