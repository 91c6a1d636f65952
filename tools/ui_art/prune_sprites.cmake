# Removes from SPRITES every picture and slice-border file that neither a drawing of DRAWINGS
# (<name>.svg, <name>.sprite.json) nor the packaged folder PACKAGED (copied as it is) provides.
# Run with cmake -P from tools/ui_art/CMakeLists.txt.
file(GLOB _built "${SPRITES}/*.png" "${SPRITES}/*.sprite.json")
foreach(_file IN LISTS _built)
  get_filename_component(_name "${_file}" NAME)
  string(REGEX REPLACE "\\.(png|sprite\\.json)$" "" _stem "${_name}")
  if(_name MATCHES "\\.png$")
    set(_source "${DRAWINGS}/${_stem}.svg")
  else()
    set(_source "${DRAWINGS}/${_name}")
  endif()
  if(NOT EXISTS "${_source}" AND NOT EXISTS "${PACKAGED}/${_name}")
    message(STATUS "Removing ${_name}: its drawing is gone")
    file(REMOVE "${_file}")
  endif()
endforeach()
