# The key pair of a release package's Core asset, kept out of version control.
#
# resources/Configs/Core.json in the repository holds a development pair (its key text starts with
# "dev-only-"). A release package carries its own pair, handed to the build and never committed:
#
#   ORRA_CORE_CRYPTOKEY='...' ORRA_CORE_SALT='...' cmake -DORRA_RELEASE_CORE=ON ...
#
# (or -DORRA_CORE_CRYPTOKEY=... -DORRA_CORE_SALT=...; those are dropped from the cache again once the
# asset is written, so CMakeCache.txt does not keep them). With ORRA_RELEASE_CORE on, configuring writes
# ${ORRA_RELEASE_CORE_DIR}/Configs/Core.json (owner-only permissions), which packaging lays over
# resources/. A later configure without the values keeps the file that is there; giving new values
# replaces it. Nothing here prints the texts.
#
# The texts must be printable ASCII (the cipher takes them as ASCII), the key text at least 16 and the
# salt at least 8 characters, and neither may be the development pair. Changing the pair of a released
# game orphans every file its players have stored.
#
# Also runs as a script, with the values from the environment:
#   cmake -DOUT_DIR=<dir> -P cmake/ReleaseCore.cmake

function(_orra_core_value name out)
  if(DEFINED ENV{${name}} AND NOT "$ENV{${name}}" STREQUAL "")
    set(${out} "$ENV{${name}}" PARENT_SCOPE)
  elseif(DEFINED ${name} AND NOT "${${name}}" STREQUAL "")
    set(${out} "${${name}}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(_orra_core_check what value min_length)
  string(LENGTH "${value}" length)
  if(length LESS min_length)
    message(FATAL_ERROR "Release Core: ${what} must have at least ${min_length} characters (it has ${length})")
  endif()
  if(NOT value MATCHES "^[ -~]+$")
    message(FATAL_ERROR "Release Core: ${what} must be printable ASCII")
  endif()
  if(value MATCHES "^dev-only-")
    message(FATAL_ERROR "Release Core: ${what} is a development value; give the release pair")
  endif()
endfunction()

function(_orra_core_json_string value out)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Writes <out_dir>/Configs/Core.json from ORRA_CORE_CRYPTOKEY and ORRA_CORE_SALT.
function(orra_write_release_core out_dir)
  set(target "${out_dir}/Configs/Core.json")
  _orra_core_value(ORRA_CORE_CRYPTOKEY key)
  _orra_core_value(ORRA_CORE_SALT salt)
  if(key STREQUAL "" AND salt STREQUAL "")
    if(EXISTS "${target}")
      message(STATUS "Release Core: keeping ${target}")
      return()
    endif()
    message(FATAL_ERROR "Release Core: set ORRA_CORE_CRYPTOKEY and ORRA_CORE_SALT (environment or -D) to write ${target}")
  endif()
  if(key STREQUAL "" OR salt STREQUAL "")
    message(FATAL_ERROR "Release Core: ORRA_CORE_CRYPTOKEY and ORRA_CORE_SALT must be given together")
  endif()
  _orra_core_check("ORRA_CORE_CRYPTOKEY" "${key}" 16)
  _orra_core_check("ORRA_CORE_SALT" "${salt}" 8)
  if(key STREQUAL salt)
    message(FATAL_ERROR "Release Core: ORRA_CORE_CRYPTOKEY and ORRA_CORE_SALT must differ")
  endif()
  _orra_core_json_string("${key}" key_json)
  _orra_core_json_string("${salt}" salt_json)

  file(MAKE_DIRECTORY "${out_dir}/Configs")
  set(staging "${out_dir}/Configs/.Core.json.staging")
  # Owner-only before the texts go in.
  file(WRITE "${staging}" "")
  file(CHMOD "${staging}" PERMISSIONS OWNER_READ OWNER_WRITE)
  file(WRITE "${staging}" "{\"securityOptions\":{\"cryptokey\":${key_json},\"salt\":${salt_json}}}\n")
  file(RENAME "${staging}" "${target}")
  message(STATUS "Release Core: wrote ${target}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT OUT_DIR)
    message(FATAL_ERROR "Release Core: run as cmake -DOUT_DIR=<dir> -P ReleaseCore.cmake")
  endif()
  orra_write_release_core("${OUT_DIR}")
  return()
endif()

option(ORRA_RELEASE_CORE "Write the release Core asset from ORRA_CORE_CRYPTOKEY and ORRA_CORE_SALT" OFF)
set(ORRA_RELEASE_CORE_DIR "${CMAKE_BINARY_DIR}/resources-release" CACHE PATH
  "Where the release Core asset is written (as Configs/Core.json), to be laid over resources/ when packaging")
if(ORRA_RELEASE_CORE)
  orra_write_release_core("${ORRA_RELEASE_CORE_DIR}")
endif()
unset(ORRA_CORE_CRYPTOKEY CACHE)
unset(ORRA_CORE_SALT CACHE)
