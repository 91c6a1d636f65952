# Reads the layer table (cmake/Layers.cmake) and answers questions about it. Used by the include
# check (CheckLayers.cmake, a script), by orra_module's link check (Modules.cmake, at configure time)
# and by the documentation renderer (LayersDoc.cmake), so that all three read the same rows.
#
# A row names a folder from the repository root, the target built from it (if one), the folders its
# files may include and one line on what belongs there. A row may only name rows above it, so the
# table is written lowest first and can have no cycle. A folder may include its own headers and those
# of every folder it names, and everything those may include in turn. A TREE row covers its folder and
# every folder below it; any other row covers its folder only.

set(ORRA_LAYER_DEFAULT_TABLE "${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

# For the scripts run with -P: fails with <usage> unless ROOT names a folder, then reads TABLE (by
# default the project's table).
macro(orra_layers_script_begin usage)
  if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
    message(FATAL_ERROR "Run as ${usage}")
  endif()
  if(NOT TABLE)
    set(TABLE "${ORRA_LAYER_DEFAULT_TABLE}")
  endif()
  orra_layers_load("${TABLE}")
endmacro()

# orra_layer(<folder> [TARGET <target>] [TREE] [INCLUDES <folders...>] WHAT <text...>)
function(orra_layer folder)
  cmake_parse_arguments(L "TREE" "TARGET" "INCLUDES;WHAT" ${ARGN})
  get_property(table GLOBAL PROPERTY ORRA_LAYER_TABLE)
  set(where "layer table ${table}, row ${folder}")
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${where}: unexpected arguments \"${L_UNPARSED_ARGUMENTS}\"")
  endif()
  if(NOT L_WHAT)
    message(FATAL_ERROR "${where}: WHAT (what belongs in the folder) is missing")
  endif()
  string(JOIN " " what ${L_WHAT})
  get_property(rows GLOBAL PROPERTY ORRA_LAYER_ROWS)
  if(folder IN_LIST rows)
    message(FATAL_ERROR "${where}: the folder has a row already")
  endif()
  if(L_TARGET)
    get_property(owner GLOBAL PROPERTY "ORRA_LAYER_OF_TARGET ${L_TARGET}")
    if(owner)
      message(FATAL_ERROR "${where}: target ${L_TARGET} belongs to ${owner} already")
    endif()
    set_property(GLOBAL PROPERTY "ORRA_LAYER_OF_TARGET ${L_TARGET}" "${folder}")
  endif()
  # Rows above are complete, so the reach of this one is its includes plus theirs.
  set(reach "")
  foreach(lower IN LISTS L_INCLUDES)
    if(NOT lower IN_LIST rows)
      message(FATAL_ERROR "${where}: includes ${lower}, which has no row above this one "
                          "(rows are written lowest first and may only name rows above them)")
    endif()
    get_property(lower_reach GLOBAL PROPERTY "ORRA_LAYER_REACH ${lower}")
    list(APPEND reach "${lower}" ${lower_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL APPEND PROPERTY ORRA_LAYER_ROWS "${folder}")
  set_property(GLOBAL PROPERTY "ORRA_LAYER_TARGET ${folder}" "${L_TARGET}")
  set_property(GLOBAL PROPERTY "ORRA_LAYER_INCLUDES ${folder}" "${L_INCLUDES}")
  set_property(GLOBAL PROPERTY "ORRA_LAYER_REACH ${folder}" "${reach}")
  set_property(GLOBAL PROPERTY "ORRA_LAYER_TREE ${folder}" "${L_TREE}")
  set_property(GLOBAL PROPERTY "ORRA_LAYER_WHAT ${folder}" "${what}")
endfunction()

# Reads a table file; a later call replaces the rows of an earlier one.
function(orra_layers_load table)
  if(NOT EXISTS "${table}")
    message(FATAL_ERROR "Layer table ${table} does not exist")
  endif()
  get_property(old GLOBAL PROPERTY ORRA_LAYER_ROWS)
  foreach(folder IN LISTS old)
    get_property(target GLOBAL PROPERTY "ORRA_LAYER_TARGET ${folder}")
    set_property(GLOBAL PROPERTY "ORRA_LAYER_OF_TARGET ${target}" "")
  endforeach()
  set_property(GLOBAL PROPERTY ORRA_LAYER_ROWS "")
  set_property(GLOBAL PROPERTY ORRA_LAYER_TABLE "${table}")
  include("${table}")
endfunction()

# Sets <out> to the row that covers <folder> (the folder's own row, else the nearest TREE row above
# it), or to the empty string when no row does.
function(orra_layer_row_of folder out)
  get_property(rows GLOBAL PROPERTY ORRA_LAYER_ROWS)
  if(folder IN_LIST rows)
    set(${out} "${folder}" PARENT_SCOPE)
    return()
  endif()
  set(up "${folder}")
  while(up MATCHES "/")
    get_filename_component(up "${up}" DIRECTORY)
    if(up IN_LIST rows)
      get_property(tree GLOBAL PROPERTY "ORRA_LAYER_TREE ${up}")
      if(tree)
        set(${out} "${up}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Sets <out> to TRUE when files of row <from> may include headers of row <to>.
function(orra_layer_may_include from to out)
  get_property(reach GLOBAL PROPERTY "ORRA_LAYER_REACH ${from}")
  if(to STREQUAL from OR to IN_LIST reach)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Sets <out> to the top-level folders the table covers (platform, framework, ...), in table order.
function(orra_layer_tops out)
  get_property(rows GLOBAL PROPERTY ORRA_LAYER_ROWS)
  set(tops "")
  foreach(folder IN LISTS rows)
    string(REGEX MATCH "^[^/]+" top "${folder}")
    list(APPEND tops "${top}")
  endforeach()
  list(REMOVE_DUPLICATES tops)
  set(${out} "${tops}" PARENT_SCOPE)
endfunction()

# Fails when <target>, built from <folder>, is not that folder's target in the table, or when it links
# a project target of a folder the row may not include. Targets the table does not name (third-party
# libraries, imported targets) are free.
function(orra_layer_check_links target folder)
  get_property(table GLOBAL PROPERTY ORRA_LAYER_TABLE)
  get_property(rows GLOBAL PROPERTY ORRA_LAYER_ROWS)
  if(NOT folder IN_LIST rows)
    message(FATAL_ERROR "${target} is built from ${folder}, which has no row in the layer table ${table}: "
                        "add the folder there (its target, what it may include, what belongs there)")
  endif()
  get_property(expected GLOBAL PROPERTY "ORRA_LAYER_TARGET ${folder}")
  if(NOT expected STREQUAL target)
    message(FATAL_ERROR "${target} is built from ${folder}, whose target in the layer table ${table} is "
                        "\"${expected}\"")
  endif()
  set(errors "")
  foreach(dep IN LISTS ARGN)
    get_property(dep_folder GLOBAL PROPERTY "ORRA_LAYER_OF_TARGET ${dep}")
    if(NOT dep_folder)
      continue()
    endif()
    orra_layer_may_include("${folder}" "${dep_folder}" ok)
    if(NOT ok)
      string(APPEND errors "  ${target} links ${dep} (${dep_folder}), which ${folder} may not include\n")
    endif()
  endforeach()
  if(errors)
    get_property(allowed GLOBAL PROPERTY "ORRA_LAYER_INCLUDES ${folder}")
    string(REPLACE ";" ", " allowed "${allowed}")
    message(FATAL_ERROR "Link dependencies against the layer table ${table}:\n${errors}"
                        "  ${folder} may include ${allowed} and what those may include")
  endif()
endfunction()
