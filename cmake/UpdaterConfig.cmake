# KESTRO_UPDATER_CONFIG: a JSON file compiled into the program as the "updater" entry of its plugin
# settings (pubkey, endpoints, optional install_path). Empty, the default: the build has no entry
# and does not update itself.
set(KESTRO_UPDATER_CONFIG "" CACHE FILEPATH "JSON file compiled in as the updater settings")

set(_updater_json "")
if(KESTRO_UPDATER_CONFIG)
  if(NOT EXISTS "${KESTRO_UPDATER_CONFIG}")
    message(FATAL_ERROR "KESTRO_UPDATER_CONFIG: no such file: ${KESTRO_UPDATER_CONFIG}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KESTRO_UPDATER_CONFIG}")
  file(READ "${KESTRO_UPDATER_CONFIG}" _updater_json)
  # The program parses it at start-up; a broken file must fail here, not there.
  string(JSON _updater_type ERROR_VARIABLE _updater_error TYPE "${_updater_json}")
  if(_updater_error OR NOT _updater_type STREQUAL "OBJECT")
    message(FATAL_ERROR "KESTRO_UPDATER_CONFIG must hold one JSON object: ${_updater_error}")
  endif()
  message(STATUS "Updater settings compiled in from ${KESTRO_UPDATER_CONFIG}")
endif()

# As bytes, so that no text in the file can end a string literal early.
string(HEX "${_updater_json}" _updater_hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _updater_bytes "${_updater_hex}")
set(_updater_header "${CMAKE_BINARY_DIR}/generated/context/updater_entry.hpp")
file(CONFIGURE OUTPUT "${_updater_header}" CONTENT
"#pragma once
// Generated from KESTRO_UPDATER_CONFIG; do not edit. Empty: no updater settings.
#include <string_view>

namespace kestro_lib {
inline constexpr char kUpdaterEntryBytes[] = {${_updater_bytes} '\\0'};
inline constexpr std::string_view kUpdaterEntryJson(kUpdaterEntryBytes,
                                                    sizeof kUpdaterEntryBytes - 1);
}  // namespace kestro_lib
" @ONLY)
target_include_directories(kestro_lib_core PRIVATE "${CMAKE_BINARY_DIR}/generated")
