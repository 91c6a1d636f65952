# The play in a real window (tests/app/window_play_test.py): orra under xvfb-run, driven with xdotool,
# pictures taken with xwd and compared with numpy. Debian's own interpreter is preferred since
# python3-numpy installs for it; the test skips (77) when a tool is missing, and fails instead in CI.
#
# The test presses the main menu's START button (centre at 50 % of the width, 85 % of the height) and
# drags the playing screen's joystick. It can be switched off with -DORRA_WINDOW_PLAY_TEST=OFF.
option(ORRA_WINDOW_PLAY_TEST "run the window play test" ON)
find_program(ORRA_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ORRA_SYSTEM_PYTHON3)
  find_program(ORRA_SYSTEM_PYTHON3 python3 REQUIRED)
endif()
add_test(NAME app.WindowPlayMovesTheRobotTheWayTheStickIsDragged
  COMMAND ${ORRA_SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/app/window_play_test.py
    --orra $<TARGET_FILE:orra> --resources ${ORRA_BUILD_RESOURCES} --work ${CMAKE_CURRENT_BINARY_DIR}/window_play)
set(_window_play_disabled TRUE)
if(ORRA_WINDOW_PLAY_TEST)
  set(_window_play_disabled FALSE)
endif()
# The game runs on the wall clock here, so the drag's effect depends on frames actually drawn: run it
# alone rather than beside the rest of a parallel suite, where a starved window draws too few.
set_tests_properties(app.WindowPlayMovesTheRobotTheWayTheStickIsDragged PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 240 RUN_SERIAL TRUE DISABLED ${_window_play_disabled})
