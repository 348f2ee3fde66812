# KESTRO_HARDEN (`make package`): the Release build takes Debian's hardening flags from
# dpkg-buildflags: fortified functions, stack protector, relro and bind now (the compiler makes PIE
# by default). The build type keeps choosing optimisation and debug info. The test builds stay
# without: fortify warns at -O0, and the sanitizers bring their own instrumentation.
option(KESTRO_HARDEN "Build with Debian's hardening flags (Release only; the package)" OFF)

# Asked at every configure, so a tree configured before takes today's flags.
function(kestro_buildflags var kind)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS}
            --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _flags
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(_flags UNIX_COMMAND "${_flags}")
  list(FILTER _flags EXCLUDE REGEX "^-(g[0-9]*|O.*)$")
  set(${var} ${_flags} PARENT_SCOPE)
endfunction()

if(KESTRO_HARDEN)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    message(FATAL_ERROR "KESTRO_HARDEN is for a Release build (-DCMAKE_BUILD_TYPE=Release)")
  endif()
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  kestro_buildflags(_cppflags CPPFLAGS)
  kestro_buildflags(_cflags CFLAGS)
  kestro_buildflags(_cxxflags CXXFLAGS)
  kestro_buildflags(_ldflags LDFLAGS)
  add_compile_options(${_cppflags} "$<$<COMPILE_LANGUAGE:C>:${_cflags}>"
                      "$<$<COMPILE_LANGUAGE:CXX>:${_cxxflags}>")
  add_link_options(${_ldflags})
  string(REPLACE ";" " " _shown "${_cppflags};${_cxxflags};${_ldflags}")
  message(STATUS "Hardening flags: ${_shown}")
endif()
