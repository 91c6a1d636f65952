# Deletes the generated level templates that no map produces any more.
#
#   cmake -DLEVELS=<resources>/Levels -DKEEP=<file|file|...> -P prune_levels.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" KEEP "${KEEP}")
file(GLOB_RECURSE _present "${LEVELS}/*.json")
foreach(_file IN LISTS _present)
  if(NOT _file IN_LIST KEEP)
    message(STATUS "Removing ${_file}: its map is gone")
    file(REMOVE "${_file}")
  endif()
endforeach()
