# The layer map's checks, run on scratch trees against the real table (cmake/Layers.cmake).
#
#   cmake -DSRC=<repository> -DWORK=<scratch dir> -DPART=includes|links -P layers_test.cmake
#
# includes: CheckLayers.cmake on a small correct tree, then on that tree plus one offending file per
#           case; links: a probe project that uses orra_module as the real CMakeLists files do.
# Every case runs; the test fails at the end with the list of cases that went wrong.
cmake_minimum_required(VERSION 3.25)
if(NOT SRC OR NOT WORK OR NOT PART)
  message(FATAL_ERROR "run as cmake -DSRC=<repository> -DWORK=<dir> -DPART=includes|links -P layers_test.cmake")
endif()
set(failures "")

# Runs a command and records a failure unless it ends as <expect> says: PASS, or FAIL with output
# matching <pattern>.
function(expect name expect pattern)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps and indents error messages: compare with every run of white space as one space.
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
  set(problem "")
  if(expect STREQUAL "PASS" AND NOT rc EQUAL 0)
    set(problem "should pass but failed")
  elseif(expect STREQUAL "FAIL" AND rc EQUAL 0)
    set(problem "should fail but passed")
  elseif(expect STREQUAL "FAIL" AND NOT flat MATCHES "${pattern}")
    set(problem "failed without the message /${pattern}/")
  endif()
  if(problem)
    set(failures "${failures}\n--- ${name}: ${problem}:\n${out}" PARENT_SCOPE)
  endif()
endfunction()

# Writes "path|content" entries below <dir>.
function(write_tree dir)
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} path)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${entry}" ${bar} -1 content)
    file(WRITE "${dir}/${path}" "${content}\n")
  endforeach()
endfunction()

if(PART STREQUAL "includes")
  # One file in each kind of row, each including what its row allows: the folders it names, what
  # those reach, planned folders, third-party headers and a header of its own folder without a path.
  set(good_tree
    "platform/base/log.h|#pragma once"
    "platform/math/spline.h|  #  include \"platform/base/log.h\""
    "platform/core/world.cpp|#include \"world.h\"\n#include <SDL2/SDL.h>\n#include \"stb_image.h\"\n#include \"platform/math/vector.h\""
    "platform/native/plugin.cpp|#include \"platform/ui/canvas.h\"\n#include \"platform/device/vibrator.h\""
    "widgets/auto_move.cpp|#include \"platform/math/spline.h\"\n#include \"audio/music.h\"\n#include \"text/shaping.h\""
    "services/presenter/presenter.cpp|#include \"services/ads/ad.h\"\n#include \"widgets/button.h\""
    "game/enemies/vision.cpp|#include \"game/config/skin.h\"\n#include \"platform/math/spline.h\""
    "game/play/robot.cpp|#include \"game/enemies/vision.h\"\n#include \"game/config/skin.h\"\n#include \"services/ads/ad.h\""
    "game/screens/menu.cpp|#include \"game/play/robot.h\"\n#include \"game/enemies/vision.h\""
    "app/main.cpp|#include \"game/screens/menu.h\"\n#include \"platform/window/display.h\""
    "fuzz/json_fuzz.cpp|#include \"platform/data/json.h\"\n#include \"game/screens/menu.h\""
    "tests/game/play/robot_test.cpp|#include \"game/play/robot.h\"\n#include \"platform/testing/world.h\"\n#include \"tests/services/analytics/fake.h\"\n#include \"app/application.h\""
    "tools/sound_synth/main.cpp|#include \"platform/audio/clip.h\""
    "bench/world_bench.cpp|#include \"platform/core/world.h\"")
  set(good "${WORK}/good")
  file(REMOVE_RECURSE "${WORK}")
  write_tree("${good}" ${good_tree})
  set(check "${SRC}/cmake/CheckLayers.cmake")
  expect("a correct tree" PASS "" "${CMAKE_COMMAND}" -DROOT=${good} -P "${check}")

  # name | offending file | its content | what the message must say
  set(cases
    "a new folder without a row|platform/bogus/probe.h||platform/bogus/probe.h: the folder platform/bogus has no row in the layer table"
    "a file straight in a top folder|game/probe.cpp||the folder game has no row"
    "a subfolder of a row that is not a tree|platform/core/detail/probe.h||the folder platform/core/detail has no row"
    "play including screens|game/play/probe.cpp|#include \"game/screens/menu.h\"|game/play/probe.cpp: includes \"game/screens/menu.h\", but game/play may include only itself, game/enemies"
    "play including screens in angle brackets|game/play/probe.h|#include <game/screens/menu.h>|game/play/probe.h: includes \"game/screens/menu.h\""
    "enemies including play|game/enemies/probe.cpp|#include \"game/play/robot.h\"|includes \"game/play/robot.h\", but game/enemies may include only itself, game/config "
    "native including window|platform/native/probe.cpp|#include \"platform/window/display.h\"|includes \"platform/window/display.h\", but platform/native"
    "the engine including the framework|platform/render/probe.cpp|#include \"framework/ui/base.h\"|includes \"framework/ui/base.h\""
    "text including widgets|text/probe.cpp|#include \"widgets/button.h\"|includes \"widgets/button.h\""
    "widgets including services|widgets/probe.cpp|#include \"services/ads/ad.h\"|includes \"services/ads/ad.h\""
    "a service including the game|services/ads/probe.cpp|#include \"game/config/config.h\"|includes \"game/config/config.h\""
    "a layer including a test helper|services/ads/probe.cpp|#include \"tests/services/analytics/fake.h\"|includes \"tests/services/analytics/fake.h\""
    "a layer including the test fixture|framework/ui/probe.cpp|#include \"platform/testing/world.h\"|includes \"platform/testing/world.h\""
    "the app including a fuzz target|app/probe.cpp|#include \"fuzz/json_fuzz.h\"|includes \"fuzz/json_fuzz.h\""
    "a fuzz target including the app|fuzz/probe.cpp|#include \"app/application.h\"|includes \"app/application.h\", but fuzz may include only itself, game/screens"
    "an include into a folder without a row|platform/core/probe.cpp|#include \"platform/nowhere/x.h\"|includes \"platform/nowhere/x.h\", whose folder platform/nowhere has no row")
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 path)
    list(GET fields 2 content)
    list(GET fields 3 pattern)
    string(REGEX REPLACE "([.()])" "\\\\\\1" pattern "${pattern}")
    set(tree "${WORK}/case")
    file(REMOVE_RECURSE "${tree}")
    file(COPY "${good}/" DESTINATION "${tree}")
    write_tree("${tree}" "${path}|${content}")
    expect("${name}" FAIL "${pattern}" "${CMAKE_COMMAND}" -DROOT=${tree} -P "${check}")
  endforeach()

  # The table itself: a row may only name rows above it, so it cannot hold a cycle.
  file(WRITE "${WORK}/table.cmake" "orra_layer(low WHAT \"x\" INCLUDES high)\norra_layer(high INCLUDES low WHAT \"y\")\n")
  expect("a row naming a row below it" FAIL "row low: includes high, which has no row above this one"
         "${CMAKE_COMMAND}" -DROOT=${good} -DTABLE=${WORK}/table.cmake -P "${check}")
elseif(PART STREQUAL "links")
  # folder of the CMakeLists | its orra_module lines | PASS, or what the failure must say
  set(cases
    "platform|orra_module(platform_native DIR native DEPS platform_ui SDL2::SDL2 m)|PASS"
    "game|orra_module(game_play DIR play DEPS game_enemies game_config)|PASS"
    "game|add_library(services INTERFACE)\ntarget_link_libraries(services INTERFACE services_ads services_loader)\norra_module(game_play DIR play DEPS services)|PASS"
    "platform|orra_module(platform_native DIR native DEPS platform_ui platform_window)|platform_native links platform_window \\(platform/window\\), which platform/native may not include"
    "game|orra_module(game_play DIR play DEPS game_enemies game_screens)|game_play links game_screens \\(game/screens\\), which game/play may not include"
    "game|orra_module(game_enemies DIR enemies DEPS game_config game_play)|game_enemies links game_play"
    "framework|orra_module(framework_ui DIR ui DEPS framework_motion platform_testing)|framework_ui links platform_testing"
    "services|orra_module(services_ads DIR ads DEPS game_config)|services_ads links game_config"
    "services|add_library(game INTERFACE)\ntarget_link_libraries(game INTERFACE game_config)\norra_module(services_ads DIR ads DEPS game)|services_ads links game_config \\(game/config\\) through game, which services/ads may not include"
    "platform|orra_module(native DIR native)|native is built from platform/native, whose target in the layer table .* is \"platform_native\""
    "platform|orra_module(platform_bogus DIR bogus)|platform_bogus is built from platform/bogus, which has no row in the layer table")
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 folder)
    list(GET fields 1 line)
    list(GET fields 2 outcome)
    set(probe "${WORK}/probe")
    file(REMOVE_RECURSE "${probe}")
    file(WRITE "${probe}/CMakeLists.txt"
      "cmake_minimum_required(VERSION 3.25)\nproject(probe LANGUAGES NONE)\n"
      "add_library(Threads::Threads INTERFACE IMPORTED)\n"
      "include(\"${SRC}/cmake/Modules.cmake\")\n"
      "add_custom_target(check_layers)\nadd_subdirectory(${folder})\n")
    file(WRITE "${probe}/${folder}/CMakeLists.txt" "${line}\n")
    if(outcome STREQUAL "PASS")
      expect("${line}" PASS "" "${CMAKE_COMMAND}" -S "${probe}" -B "${probe}/build")
    else()
      expect("${line}" FAIL "${outcome}" "${CMAKE_COMMAND}" -S "${probe}" -B "${probe}/build")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "PART must be includes or links, not ${PART}")
endif()

if(failures)
  message(FATAL_ERROR "Layer check cases that went wrong:${failures}")
endif()
