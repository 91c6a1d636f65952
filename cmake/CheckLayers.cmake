# Fails when a source file lies in a folder without a row in the layer table, or includes a project
# header of a folder its row may not include.
#
#   cmake -DROOT=<tree> [-DTABLE=<table file>] -P cmake/CheckLayers.cmake
#
# ROOT is the tree to check; TABLE defaults to Layers.cmake beside this script. Every .h and .cpp under
# the table's top-level folders is checked. An include, in quotes or angle brackets, is a project
# include when its path starts with one of those folders ("platform/core/world.h"); others
# (third-party headers, a header of the same folder named without a path) are free.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/LayerMap.cmake")

orra_layers_script_begin("cmake -DROOT=<tree> [-DTABLE=<table>] -P CheckLayers.cmake")
orra_layer_tops(tops)

set(errors "")
set(unknown "")
foreach(top IN LISTS tops)
  file(GLOB_RECURSE files "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel "${ROOT}" "${f}")
    get_filename_component(folder "${rel}" DIRECTORY)
    orra_layer_row_of("${folder}" row)
    if(NOT row)
      if(NOT folder IN_LIST unknown)
        list(APPEND unknown "${folder}")
        string(APPEND errors "  ${rel}: the folder ${folder} has no row in the layer table\n")
      endif()
      continue()
    endif()
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" inc "${line}")
      string(REGEX MATCH "^[^/]+/" head "${inc}")
      string(REGEX REPLACE "/$" "" head "${head}")
      if(NOT head OR NOT head IN_LIST tops)
        continue()
      endif()
      get_filename_component(inc_folder "${inc}" DIRECTORY)
      orra_layer_row_of("${inc_folder}" inc_row)
      if(NOT inc_row)
        string(APPEND errors "  ${rel}: includes \"${inc}\", whose folder ${inc_folder} has no row in the layer table\n")
        continue()
      endif()
      orra_layer_may_include("${row}" "${inc_row}" ok)
      if(NOT ok)
        get_property(allowed GLOBAL PROPERTY "ORRA_LAYER_INCLUDES ${row}")
        if(allowed)
          string(REPLACE ";" ", " allowed "${allowed}")
        else()
          set(allowed "no other folder")
        endif()
        string(APPEND errors "  ${rel}: includes \"${inc}\", but ${row} may include only itself, ${allowed} "
                             "and what those may include\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "Layer violations (the table is ${TABLE}: add a row for a new folder there):\n${errors}")
endif()
