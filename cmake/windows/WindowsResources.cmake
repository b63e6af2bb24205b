# quorvane_windows_resources(<target> <manifest template>): what the resource
# script of the Windows program <target> includes besides its own files: its
# manifest, <template> with the project's version put in (@QUORVANE_VERSION_4@),
# the shared version block (version_info.rc) and that block's version.h.
function(quorvane_windows_resources target manifest_template)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  set(QUORVANE_VERSION_4
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  configure_file("${manifest_template}" "${dir}/${target}.manifest" @ONLY)
  file(CONFIGURE OUTPUT "${dir}/version.h" CONTENT
    "#define QUORVANE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}
#define QUORVANE_VERSION_MINOR ${PROJECT_VERSION_MINOR}
#define QUORVANE_VERSION_PATCH ${PROJECT_VERSION_PATCH}
#define QUORVANE_VERSION_TEXT \"${PROJECT_VERSION}\"
")
  # windres looks for the files a script names, the manifest too, on the
  # include path.
  target_include_directories(${target} PRIVATE "${dir}" "${PROJECT_SOURCE_DIR}/cmake/windows")
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.rc$")
      set_property(SOURCE ${source} APPEND PROPERTY OBJECT_DEPENDS
        "${dir}/${target}.manifest" "${PROJECT_SOURCE_DIR}/cmake/windows/version_info.rc")
    endif()
  endforeach()
endfunction()
