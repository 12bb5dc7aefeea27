cmake_minimum_required(VERSION 3.25)
# A whole short race's sound at the default volumes never clips: qmrace
# --headless --world i04.bin --time 5 --ai-players --frames 170 --wav FILE,
# with one player and with two (--players 2, each player's engine and effects
# in the surround mix). The 5 s race is over and its results are up by picture
# 160; the count-down, the gate, eight engines at full throttle, the music and
# the crowd all play before. In the WAV no side holds a run of two or more
# samples at full scale (|s| >= 32767): loud moments are turned down, not cut.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
set(failed "")
foreach(players 1 2)
  set(wav ${WORKDIR}/race${players}.wav)
  execute_process(COMMAND ${QMRACE} --headless --data ${DATA} --world i04.bin --time 5 --ai-players
                          --players ${players} --frames 170 --wav ${wav}
    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qmrace --players ${players}: status ${status}\n${err}")
  endif()
  execute_process(COMMAND ${PEAKS} ${wav} RESULT_VARIABLE status OUTPUT_VARIABLE peaks ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wav_peaks: ${err}")
  endif()
  if(NOT peaks MATCHES "^left [0-9]+ [0-9]+ 0\nright [0-9]+ [0-9]+ 0\n$")
    string(APPEND failed "${players} player(s) (peak, full-scale samples and runs of them per side):\n${peaks}")
  endif()
endforeach()
if(NOT failed STREQUAL "")
  message(FATAL_ERROR "the race's sound clips:\n${failed}")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
