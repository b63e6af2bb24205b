# Warnings for every build; warnings as errors where QUORVANE_WERROR is on
# (the presets CI uses); hardening of release builds.
option(QUORVANE_WERROR "Treat compiler warnings as errors" OFF)
option(QUORVANE_HARDENING
       "Harden Release builds: fortified calls, stack protector, full RELRO, PIE" ON)

if(MSVC)
  add_compile_options(/W4 /utf-8)
  if(QUORVANE_WERROR)
    add_compile_options(/WX)
  endif()
  return()
endif()

add_compile_options(-Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 warns falsely about std::string concatenation at -O2 (GCC bug 105329).
  add_compile_options(-Wno-restrict)
endif()
if(QUORVANE_WERROR)
  add_compile_options(-Werror)
endif()

# Only Release: the sanitizer and fuzzing presets build RelWithDebInfo or
# Debug, where fortified calls would hide faults from the sanitizers.
if(QUORVANE_HARDENING AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT APPLE AND NOT WIN32)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # -U first: some compilers define a level of their own already.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                      -fstack-clash-protection)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
