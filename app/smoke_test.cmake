# Runs the real executable the way a person or a script would.
include("${CMAKE_CURRENT_LIST_DIR}/log_order.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

execute_process(COMMAND "${ORRA}" --headless --frames 60 --data-dir "${WORK}/data"
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "orra --headless --frames 60 exited with ${rc}:\n${err}")
endif()
expect_in_order("start-up" "${err}" "Start-up phase 1 " "Start-up phase 2 " "Start-up phase 3 " "Start-up phase 4 ")
# The loader's versions, in this order, and the first state opened once loading completed.
expect_in_order("loading" "${err}" "Torvik version 7.1.9" "Quendal version 19.6.2" "[Game] Opened the main menu State_Main")
# Phase 3's hooks in the order they were always added: the game's profile type, the bridge, analytics.
expect_in_order("phase 3" "${err}" "[Profile] Set data type to ProfileModel" "[Nimbet]Initializing Nimbet..."
  "[Analytics] Initialized")
# Every message starts its own line. An optimised build on the development key pair says so in one
# warning line and nowhere else; a debug build does not mention it.
string(REGEX MATCH "[^\n]\\[(info|warning|error)\\] " glued "${err}")
if(glued)
  message(FATAL_ERROR "a log message does not start a line:\n${err}")
endif()
string(REGEX MATCHALL "development key pair" dev_key "${err}")
list(LENGTH dev_key dev_key_mentions)
string(REGEX MATCHALL "(^|\n)\\[warning\\] Core: this build uses the development key pair" dev_key_warning "${err}")
list(LENGTH dev_key_warning dev_key_warnings)
if(OPTIMISED)
  set(expected 1)
else()
  set(expected 0)
endif()
if(NOT dev_key_mentions EQUAL expected OR NOT dev_key_warnings EQUAL expected)
  message(FATAL_ERROR "the development key pair: ${dev_key_warnings} warning line(s) and ${dev_key_mentions} "
    "mention(s), expected ${expected} of each:\n${err}")
endif()
string(FIND "${err}" "Stopped after 60 frame(s)" at)
if(at LESS 0)
  message(FATAL_ERROR "the run did not stop after 60 frames:\n${err}")
endif()

execute_process(COMMAND "${ORRA}" --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
foreach(sw --headless --frames --seconds --fixed-dt --data-dir --resources --seed --log-file --screenshot
    --screenshot-frame --screenshot-size --view --simulation --input-script --help)
  string(FIND "${out}" "${sw}" at)
  if(at LESS 0 OR NOT rc EQUAL 0)
    message(FATAL_ERROR "--help does not list ${sw} (exit ${rc}):\n${out}")
  endif()
endforeach()

foreach(bad "--bogus" "--frames;x" "--seed;-1" "--fixed-dt;0" "--frames")
  execute_process(COMMAND "${ORRA}" ${bad} RESULT_VARIABLE rc ERROR_VARIABLE err)
  string(STRIP "${err}" err)
  string(FIND "${err}" "\n" newline)
  if(NOT rc EQUAL 2 OR NOT newline EQUAL -1 OR err STREQUAL "")
    message(FATAL_ERROR "'${bad}' should give a one-line error and exit code 2, got ${rc}: ${err}")
  endif()
endforeach()
