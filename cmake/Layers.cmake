# Each folder of src/ is one static library. A folder's files may include
# only its own headers and those of the libraries it links to, directly or
# through them; configuring fails otherwise, so that a cycle between folders
# or a shortcut past one cannot creep in.

# quorvane_folder_library(<folder> [PUBLIC libs...] [PRIVATE libs...])
# makes quorvane_<folder> of the folder's sources (tests excluded), which the
# folder's CMakeLists.txt names, and checks its includes.
function(quorvane_folder_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE")
  set(target quorvane_${folder})
  add_library(${target} STATIC ${arg_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})

  set(allowed ${folder})
  foreach(dependency IN LISTS arg_PUBLIC arg_PRIVATE)
    if(dependency MATCHES "^quorvane_(.+)$")
      get_property(reach GLOBAL PROPERTY quorvane_reach_${CMAKE_MATCH_1})
      list(APPEND allowed ${CMAKE_MATCH_1} ${reach})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY quorvane_reach_${folder} ${allowed})

  file(GLOB files ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  foreach(file IN LISTS files)
    if(file MATCHES "_test\\.cc$")
      continue()
    endif()
    file(STRINGS ${file} includes REGEX "^#include \"[a-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"([a-z0-9_]+)/" _ "${line}")
      if(NOT CMAKE_MATCH_1 IN_LIST allowed)
        message(FATAL_ERROR "${file} includes ${CMAKE_MATCH_1}/, which ${target} does not "
                            "link to (it may use: ${allowed})")
      endif()
    endforeach()
  endforeach()
endfunction()
