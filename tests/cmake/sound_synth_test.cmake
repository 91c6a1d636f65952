# The sound synthesiser on small recipes in a scratch tree.
#
#   cmake -DSYNTH=<sound_synth executable> -DWORK=<scratch dir> -P sound_synth_test.cmake
#
# A song lasts its steps (lengths, groups and repeats expanded) plus its tail and its notes start on
# their steps; the folders recipes write into lose the clips no recipe writes any more but keep other
# files, and other folders are left alone; a second run over unchanged recipes rewrites nothing; a
# recipe naming a pattern, instrument, wave, filter or note that does not exist, or leaving a group
# open, is refused. Every case runs; the test fails at the end with the list of cases that went wrong.
cmake_minimum_required(VERSION 3.25)
if(NOT SYNTH OR NOT WORK)
  message(FATAL_ERROR "run as cmake -DSYNTH=<sound_synth> -DWORK=<dir> -P sound_synth_test.cmake")
endif()
set(failures "")
macro(fail text)
  string(APPEND failures "\n--- ${text}")
endmacro()

file(REMOVE_RECURSE "${WORK}")
set(out "${WORK}/out")
file(WRITE "${out}/Sounds/Test/Renamed.wav" "a clip of a recipe that was renamed")
file(WRITE "${out}/Sounds/Test/Profile.json" "{}")
file(WRITE "${out}/Sounds/Other/Kept.wav" "a clip of a folder no recipe writes into")

# 8 kHz mono: a clip of n frames is a 44-byte header and 2n bytes.
# Song: "C4*2 E4 [G4 -]*2" is 7 steps, the pattern twice is 14 steps of 1/8 s (120 beats a minute,
# 4 steps a beat), 1.75 s, plus 0.5 s of tail: 18000 frames. Late: four steps of rest, then a hit
# held three more steps, so nothing sounds before 0.5 s (frame 4000).
file(WRITE "${WORK}/recipes.json" [[
{"sampleRate": 8000, "sounds": [
  {"path": "Sounds/Test/Beep", "seconds": 0.5, "layers": [{"wave": "square", "from": 440}]},
  {"path": "Sounds/Test/Song", "music": {"tempo": 120, "stepsPerBeat": 4, "tail": 0.5,
    "instruments": {"lead": {"wave": "saw"}, "kick": {"wave": "sine", "from": 100, "hit": 0.1}},
    "patterns": {"A": {"lead": "C4*2 E4 [G4 -]*2", "kick": "X ."}}, "song": "A*2"}},
  {"path": "Sounds/Test/Late", "music": {"tempo": 120, "stepsPerBeat": 4, "tail": 0.25,
    "instruments": {"tom": {"wave": "triangle", "from": 200, "attack": 0}},
    "patterns": {"Only": {"tom": "-*4 X _ _ _"}}, "song": "Only"}}]}
]])

execute_process(COMMAND "${SYNTH}" "${WORK}/recipes.json" "${out}" RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  fail("the recipes should render:\n${log}")
endif()

foreach(case "Beep|8044" "Song|36044" "Late|20044")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 bytes)
  set(file "${out}/Sounds/Test/${name}.wav")
  if(NOT EXISTS "${file}")
    fail("${name}.wav is missing")
    continue()
  endif()
  file(SIZE "${file}" size)
  if(NOT size EQUAL bytes)
    fail("${name}.wav has ${size} bytes, not ${bytes}")
  endif()
endforeach()

if(EXISTS "${out}/Sounds/Test/Late.wav")
  # 4000 silent frames are 8000 zero bytes after the header; the hit follows.
  file(READ "${out}/Sounds/Test/Late.wav" before OFFSET 44 LIMIT 8000 HEX)
  file(READ "${out}/Sounds/Test/Late.wav" after OFFSET 8044 LIMIT 400 HEX)
  if(NOT before MATCHES "^0+$")
    fail("Late.wav sounds before its fifth step")
  endif()
  if(after MATCHES "^0+$")
    fail("Late.wav is silent on its fifth step")
  endif()
endif()

if(EXISTS "${out}/Sounds/Test/Renamed.wav")
  fail("a clip no recipe writes is left in a recipe's folder")
endif()
foreach(kept "Sounds/Test/Profile.json" "Sounds/Other/Kept.wav")
  if(NOT EXISTS "${out}/${kept}")
    fail("${kept} was removed, though no recipe owns it")
  endif()
endforeach()

execute_process(COMMAND "${SYNTH}" "${WORK}/recipes.json" "${out}" RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0 OR NOT log MATCHES "3 sounds, 0 written, 0 stale removed")
  fail("a second run over the same recipes should write nothing:\n${log}")
endif()

# Recipes the JSON reader accepts but that cannot mean what their author wanted.
set(broken_cases pattern instrument wave filter note group)
set(pattern_recipe [[{"path": "Sounds/Test/Broken", "music": {"instruments": {"lead": {}},
  "patterns": {"A": {"lead": "C4"}}, "song": "A B"}}]])
set(pattern_message [[no pattern "B"]])
set(instrument_recipe [[{"path": "Sounds/Test/Broken", "music": {"instruments": {"lead": {}},
  "patterns": {"A": {"bass": "C2"}}, "song": "A"}}]])
set(instrument_message [[no instrument "bass"]])
set(wave_recipe [[{"path": "Sounds/Test/Broken", "layers": [{"wave": "sqaure"}]}]])
set(wave_message [[layer 1: unknown wave "sqaure"]])
set(filter_recipe [[{"path": "Sounds/Test/Broken", "layers": [{"filter": "low"}]}]])
set(filter_message [[layer 1: unknown filter "low"]])
set(note_recipe [[{"path": "Sounds/Test/Broken", "music": {"instruments": {"lead": {}},
  "patterns": {"A": {"lead": "C4 E4+H4"}}, "song": "A"}}]])
set(note_message [[pattern A, lead: unknown note "E4\+H4"]])
set(group_recipe [[{"path": "Sounds/Test/Broken", "music": {"instruments": {"lead": {}},
  "patterns": {"A": {"lead": "[C4 E4*2"}}, "song": "A"}}]])
set(group_message [[pattern A, lead: unbalanced]])
foreach(case IN LISTS broken_cases)
  file(WRITE "${WORK}/broken.json" "{\"sounds\": [${${case}_recipe}]}")
  execute_process(COMMAND "${SYNTH}" "${WORK}/broken.json" "${WORK}/broken" RESULT_VARIABLE rc OUTPUT_VARIABLE log
    ERROR_VARIABLE log)
  if(rc EQUAL 0 OR NOT log MATCHES "${${case}_message}")
    fail("a recipe with a wrong ${case} should be refused with /${${case}_message}/:\n${log}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "sound synthesiser cases failed:${failures}")
endif()
