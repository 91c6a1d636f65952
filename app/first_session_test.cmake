# A brand-new profile, started twice with remote values served by the simulated phone services: the
# first run gives skin 0 and opens the main menu; the second raises no first-session event.
include("${CMAKE_CURRENT_LIST_DIR}/log_order.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/simulation.json" [[{
  "remoteConfig": { "delaySeconds": 0.2, "failures": 0, "failForever": false,
    "values": { "active_modes": "auto", "midgame_interstitial_interval": "0", "no_coin": "1" } }
}]])

function(run_game label)
  execute_process(COMMAND "${ORRA}" --headless --frames 400 --fixed-dt 0.0166667 --data-dir "${WORK}/data"
      --simulation "${WORK}/simulation.json"
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label}: orra exited with ${rc}:\n${err}")
  endif()
  expect_in_order("${label}" "${err}" "[Profile] Loaded player profile"
    "[Game] Gameplay: rcActiveModes 1, autoMode true, rcMidGameInterstitialInterval 10000, rcEndGameInterstitialInterval 10000, rcInterstitialMinLevel 5, rcNoCoin true"
    "[Game] Loading completed; the main menu opens in 100 ms"
    "[Game] Opened the main menu State_Main")
  set(log "${err}" PARENT_SCOPE)
endfunction()

function(count_events event out)
  file(STRINGS "${WORK}/data/analytics.jsonl" lines REGEX "\"event\":\"${event}\"")
  list(LENGTH lines n)
  set(${out} ${n} PARENT_SCOPE)
endfunction()

run_game("first run")
string(FIND "${log}" "[Profile] Invoked first session" at)
if(at LESS 0)
  message(FATAL_ERROR "the first run was not a first session:\n${log}")
endif()
count_events(unlock_skin unlocks)
count_events(use_skin wears)
if(NOT unlocks EQUAL 1 OR NOT wears EQUAL 1)
  message(FATAL_ERROR "first run: ${unlocks} unlock_skin and ${wears} use_skin events, expected one each")
endif()
file(STRINGS "${WORK}/data/analytics.jsonl" unlock REGEX "\"event\":\"unlock_skin\"")
if(NOT unlock MATCHES "\"skin_id\":0")
  message(FATAL_ERROR "unlock_skin without skin 0: ${unlock}")
endif()

run_game("second run")
string(FIND "${log}" "[Profile] Invoked first session" at)
if(NOT at LESS 0)
  message(FATAL_ERROR "the second run raised the first session again:\n${log}")
endif()
count_events(unlock_skin unlocks)
count_events(use_skin wears)
if(NOT unlocks EQUAL 1 OR NOT wears EQUAL 1)
  message(FATAL_ERROR "second run: ${unlocks} unlock_skin and ${wears} use_skin events in all, expected one each")
endif()
