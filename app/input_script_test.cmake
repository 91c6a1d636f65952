# `--input-script` end to end: a scripted back key reaches the main menu through the input queue, a
# script without it does not, and a faulty script stops the run with a one-line error and exit code 2.
include("${CMAKE_CURRENT_LIST_DIR}/log_order.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# run_script(<name> <json> <rc_var> <log_var>): runs 90 fixed-delta headless frames with the script.
function(run_script name text rc_var log_var)
  file(WRITE "${WORK}/${name}.json" "${text}")
  execute_process(COMMAND "${ORRA}" --headless --fixed-dt 0.02 --frames 90 --seed 1 --data-dir "${WORK}/data"
      --input-script "${WORK}/${name}.json"
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${log_var} "${err}" PARENT_SCOPE)
endfunction()

run_script(back [=[{"events": [
  {"frame": 5, "type": "drag", "from": [100, 100], "to": [300, 400], "frames": 4},
  {"frame": 70, "type": "key", "key": "Escape"}
]}]=] rc log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the back-key script exited with ${rc}:\n${log}")
endif()
expect_in_order("back key" "${log}" "[Game] Opened the main menu State_Main" "Back key: State_Main is on top"
  "Stopped after 90 frame(s)")

# Its last input lies past the run's 90 frames: the run says so instead of dropping it silently.
run_script(pointer_only [=[{"events": [{"frame": 70, "type": "pointerDown", "x": 10, "y": 10},
  {"frame": 71, "type": "pointerUp", "x": 10, "y": 10}, {"frame": 91, "type": "key", "key": "Escape"}]}]=] rc log)
string(FIND "${log}" "Back key:" at)
if(NOT rc EQUAL 0 OR at GREATER_EQUAL 0)
  message(FATAL_ERROR "a script without the back key: exit ${rc}, and the back action ran or the run failed:\n${log}")
endif()
expect_in_order("unfed input" "${log}" "[warning] Input script: 1 input(s) of later frames were not fed")

run_script(bad [=[{"events": [{"frame": 3, "type": "key", "key": "Escape"}, {"frame": 2, "type": "key", "key": "Escape"}]}]=] rc log)
string(STRIP "${log}" log)
string(FIND "${log}" "\n" newline)
string(FIND "${log}" "${WORK}/bad.json" named)
string(FIND "${log}" "events[1]" indexed)
if(NOT rc EQUAL 2 OR NOT newline EQUAL -1 OR named LESS 0 OR indexed LESS 0)
  message(FATAL_ERROR "frames out of order should give one line naming the file and events[1] and exit 2, "
    "got ${rc}: ${log}")
endif()
