# Compiler settings shared by every target of the project.
add_library(orra_options INTERFACE)
target_compile_options(orra_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(ORRA_WERROR)
  target_compile_options(orra_options INTERFACE -Werror)
endif()
target_include_directories(orra_options INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(orra_options INTERFACE Threads::Threads)
if(ORRA_SANITIZE)
  string(REPLACE ";" "," _orra_san "${ORRA_SANITIZE}")
  target_compile_options(orra_options INTERFACE -fsanitize=${_orra_san} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(orra_options INTERFACE -fsanitize=${_orra_san})
endif()

# The layer table (cmake/Layers.cmake) decides what each folder may include and link; a project may
# point ORRA_LAYER_TABLE at another table and ORRA_LAYER_ROOT at the tree its folders are named from.
include("${CMAKE_CURRENT_LIST_DIR}/LayerMap.cmake")
if(NOT ORRA_LAYER_TABLE)
  set(ORRA_LAYER_TABLE "${ORRA_LAYER_DEFAULT_TABLE}")
endif()
if(NOT ORRA_LAYER_ROOT)
  set(ORRA_LAYER_ROOT "${PROJECT_SOURCE_DIR}")
endif()
orra_layers_load("${ORRA_LAYER_TABLE}")

# orra_module(<target> DIR <folder> [DEPS <targets...>])
# One static library per folder; sources are the folder's .cpp files. The target must be the
# folder's target in the layer table, and DEPS may name project targets only of folders the row may
# include (third-party targets are free); otherwise configuring fails.
function(orra_module name)
  cmake_parse_arguments(M "" "DIR" "DEPS" ${ARGN})
  get_filename_component(_dir "${M_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  file(RELATIVE_PATH _folder "${ORRA_LAYER_ROOT}" "${_dir}")
  orra_layer_check_links(${name} "${_folder}" ${M_DEPS})
  file(GLOB _src CONFIGURE_DEPENDS "${M_DIR}/*.cpp")
  file(GLOB _hdr CONFIGURE_DEPENDS "${M_DIR}/*.h")
  if(_src)
    add_library(${name} STATIC ${_src} ${_hdr})
    target_link_libraries(${name} PUBLIC orra_options ${M_DEPS})
    add_dependencies(${name} check_layers)
  else()
    # A folder without sources yet (or header-only) still takes its place in the layer graph.
    add_library(${name} INTERFACE ${_hdr})
    target_link_libraries(${name} INTERFACE orra_options ${M_DEPS})
  endif()
endfunction()

# orra_tests(<target> DIR <folder> [DEPS <targets...>])
# One test program per folder of tests/, discovered by CTest.
function(orra_tests name)
  cmake_parse_arguments(T "" "DIR" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${T_DIR}/*.cpp")
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest_main)
  # Tests read the build's resource tree: the packaged files plus what build tools generate.
  add_dependencies(${name} resources_tree orra_fonts)
  if(TARGET resource_list_asset)
    add_dependencies(${name} resource_list_asset)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ORRA_RESOURCES=${ORRA_BUILD_RESOURCES}")
endfunction()
