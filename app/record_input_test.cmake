# `--record-input` end to end: a scripted run is recorded, the recording is replayed twice with the same
# --fixed-dt, and all three runs log the same lines and report the same analytics; recording a replay
# writes the recording again byte for byte. A recording that cannot be written fails the run.
include("${CMAKE_CURRENT_LIST_DIR}/log_order.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# run(<name> <rc_var> <log_var> <switch>...): 90 fixed-delta headless frames in a data folder of its own.
function(run name rc_var log_var)
  execute_process(COMMAND "${ORRA}" --headless --fixed-dt 0.02 --frames 90 --seed 1 --data-dir "${WORK}/${name}"
      ${ARGN}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  # Only the recording's own line names its file.
  string(REGEX REPLACE "[^\n]*Input recorded: [^\n]*\n" "" err "${err}")
  # The daily reward's notification is timed by the device clock (its first countdown runs from loading),
  # so its lines differ with the run's real duration.
  string(REGEX REPLACE "[^\n]*Schedule daily reward notification[^\n]*\n" "" err "${err}")
  string(REGEX REPLACE "[^\n]*Scheduled notification delay [0-9]+:Daily reward ready[^\n]*\n" "" err "${err}")
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${log_var} "${err}" PARENT_SCOPE)
endfunction()

function(read_analytics name var)
  file(READ "${WORK}/${name}/analytics.jsonl" text)
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# A drag, a tap between pixels, a held key and the back key.
file(WRITE "${WORK}/play.json" [=[{"events": [
  {"frame": 5, "type": "drag", "from": [100, 100], "to": [300, 400], "frames": 4},
  {"frame": 20, "type": "pointerDown", "x": 270.25, "y": 700.5, "pointer": 1},
  {"frame": 22, "type": "pointerUp", "x": 270.25, "y": 700.5, "pointer": 1},
  {"frame": 30, "type": "key", "key": "Space", "action": "down"},
  {"frame": 33, "type": "key", "key": "Space", "action": "up"},
  {"frame": 70, "type": "key", "key": "Escape"}
]}]=])

run(played rc played_log --input-script "${WORK}/play.json" --record-input "${WORK}/rec.json")
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/rec.json")
  message(FATAL_ERROR "the recorded run exited with ${rc} or wrote no recording:\n${played_log}")
endif()
file(READ "${WORK}/rec.json" recording)
# The drag comes back as its own down, moves and up; the held key as its down and up.
foreach(line [=[{"frame":5,"type":"pointerDown","x":100,"y":100}]=]
    [=[{"frame":9,"type":"pointerUp","x":300,"y":400}]=]
    [=[{"frame":20,"type":"pointerDown","x":270.25,"y":700.5,"pointer":1}]=]
    [=[{"frame":33,"type":"key","key":"Space","action":"up"}]=]
    [=[{"frame":70,"type":"key","key":"Escape"}]=])
  string(FIND "${recording}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the recording lacks ${line}:\n${recording}")
  endif()
endforeach()

run(replay1 rc replay1_log --input-script "${WORK}/rec.json" --record-input "${WORK}/rec2.json")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the first replay exited with ${rc}:\n${replay1_log}")
endif()
run(replay2 rc replay2_log --input-script "${WORK}/rec.json")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the second replay exited with ${rc}:\n${replay2_log}")
endif()
expect_in_order("replay" "${replay2_log}" "Back key: State_Main is on top" "Stopped after 90 frame(s)")
# The data folders differ by name only, and no line names them.
if(NOT replay1_log STREQUAL replay2_log OR NOT played_log STREQUAL replay1_log)
  message(FATAL_ERROR "the runs logged different lines:\n--- played\n${played_log}\n--- replay 1\n${replay1_log}"
    "\n--- replay 2\n${replay2_log}")
endif()
read_analytics(played played_analytics)
read_analytics(replay1 replay1_analytics)
read_analytics(replay2 replay2_analytics)
if(NOT played_analytics STREQUAL replay1_analytics OR NOT replay1_analytics STREQUAL replay2_analytics)
  message(FATAL_ERROR "the runs reported different analytics:\n${played_analytics}\n---\n${replay2_analytics}")
endif()
file(READ "${WORK}/rec2.json" rerecorded)
if(NOT rerecorded STREQUAL recording)
  message(FATAL_ERROR "recording the replay gave another file:\n${recording}\n---\n${rerecorded}")
endif()

run(unwritable rc log --record-input "${WORK}/no such folder/rec.json")
string(FIND "${log}" "[error] Input not recorded to '${WORK}/no such folder/rec.json'" at)
if(NOT rc EQUAL 1 OR at LESS 0)
  message(FATAL_ERROR "an unwritable recording should fail the run with exit 1 and say so, got ${rc}:\n${log}")
endif()
