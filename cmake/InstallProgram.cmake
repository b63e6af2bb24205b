# quorvane_install_program(<target> <component>): installs a program into the
# binary folder. A stripped install (`cmake --install --strip`) also drops
# the .comment and .note sections, as Debian's dh_strip does.
function(quorvane_install_program target component)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  if(CMAKE_OBJCOPY AND NOT WIN32 AND NOT APPLE)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        set(quorvane_bindir \"${CMAKE_INSTALL_BINDIR}\")
        cmake_path(ABSOLUTE_PATH quorvane_bindir BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                        \"\$ENV{DESTDIR}\${quorvane_bindir}/$<TARGET_FILE_NAME:${target}>\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    " COMPONENT ${component})
  endif()
endfunction()
