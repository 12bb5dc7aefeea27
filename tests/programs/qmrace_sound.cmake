cmake_minimum_required(VERSION 3.25)
# The race's sound as a new user hears it, headless and short:
# - with the options' default volumes on o01 (qmrace --world o01 --frames 150
#   --wav FILE): one of the nine songs starts with the race, and every second
#   from the first on is above -36 dBFS; a second run writes the same bytes;
# - with the music turned down (--volumes 0.8,0.8,0) each kind of world plays
#   its ambience stream: o01 "DAYTIME1.STM", i04 "STADIUM.STM", b01
#   "DESERT.STM", f01 "NIGHT.STM".
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

function(race out args)
  execute_process(COMMAND ${QMRACE} --headless --data ${DATA} ${args}
    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qmrace ${args}: status ${status}\n${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

race(text "--world;o01;--frames;150;--wav;${WORKDIR}/a.wav")
string(REGEX MATCH "AMM: playing cdrom0:\\\\AUDIO\\\\(QUARLEN|FERNOLD|PAVRINE|TROMVEL|ZEK|KESTRAVO|GORVAN|DUSTBOWL|PLINDOR)\\.STM" song "${text}")
if(song STREQUAL "")
  message(FATAL_ERROR "no race song started:\n${text}")
endif()
execute_process(COMMAND ${LEVELS} ${WORKDIR}/a.wav 1 RESULT_VARIABLE status OUTPUT_VARIABLE levels ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wav_levels: ${err}")
endif()
string(STRIP "${levels}" levels)
string(REPLACE "\n" ";" levels "${levels}")
list(LENGTH levels windows)
if(windows LESS 4)
  message(FATAL_ERROR "only ${windows} whole seconds recorded")
endif()
foreach(line ${levels})
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 start)
  list(GET fields 1 dbfs)
  if(start GREATER_EQUAL 1 AND dbfs LESS -36)
    message(FATAL_ERROR "the second from ${start} s is at ${dbfs} dBFS, below -36: ${levels}")
  endif()
endforeach()

race(again "--world;o01;--frames;150;--wav;${WORKDIR}/b.wav")
file(SHA256 ${WORKDIR}/a.wav first)
file(SHA256 ${WORKDIR}/b.wav second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two runs recorded different sound")
endif()

foreach(pair "o01;DAYTIME1" "i04;STADIUM" "b01;DESERT" "f01;NIGHT")
  list(GET pair 0 world)
  list(GET pair 1 stream)
  race(text "--world;${world};--frames;10;--volumes;0.8,0.8,0")
  string(FIND "${text}" "AMM: playing cdrom0:\\AUDIO\\${stream}.STM" at)
  if(at LESS 0)
    message(FATAL_ERROR "${world} does not play ${stream}.STM:\n${text}")
  endif()
endforeach()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
