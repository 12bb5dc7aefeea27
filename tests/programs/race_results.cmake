# Readers of qmrace's results file (docs/formats.md, "The results file") for qmrace_race.cmake.

# The racer lines of the first block, as lists of their thirteen fields (rank, racer, name, time,
# gap, laps, lap times, fastest, stunt score, crashes, hole shot, way time, landed stunts), in `var`, one
# racer a line joined by "|".
function(race_racers text var)
  string(REGEX MATCHALL "\nracer\t[^\n]*" lines "\n${text}")
  set(racers "")
  foreach(line ${lines})
    string(REGEX REPLACE "^\nracer\t" "" line "${line}")
    string(REPLACE "\t" "," line "${line}")
    list(APPEND racers "${line}")
  endforeach()
  set(${var} "${racers}" PARENT_SCOPE)
endfunction()

# The first block's `state` checksum.
function(race_state text var)
  if(NOT text MATCHES "\nstate\t([0-9a-f]+)\n")
    message(FATAL_ERROR "the results have no state line:\n${text}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The 10 s race of pad 0: eight racers; racer 0 at least 10.0 s of race and off the grid (the computer
# riders race too, so any of them may lead); every racer moved along the track.
function(check_time10_results text)
  if(NOT text MATCHES "^race\nworld\ti04.bin\ntype\tindoor\nlength\t10\tseconds\nracers\t8\ngameEndState\t0\n")
    message(FATAL_ERROR "not a finished 10 s race of eight on i04.bin:\n${text}")
  endif()
  race_racers("${text}" racers)
  list(LENGTH racers n)
  if(NOT n EQUAL 8)
    message(FATAL_ERROR "${n} racer lines, expected 8:\n${text}")
  endif()
  foreach(racer ${racers})
    string(REPLACE "," ";" fields "${racer}")
    list(GET fields 1 index)
    list(GET fields 3 time)
    list(GET fields 11 way)
    if(index EQUAL 0)
      set(ownTime ${time})
    endif()
    # Off the grid (way time 0.1): a thousand units along at the least.
    if(way LESS 1000)
      message(FATAL_ERROR "racer ${index} is still at the grid (way time ${way}):\n${text}")
    endif()
  endforeach()
  if(NOT DEFINED ownTime OR ownTime LESS 10.0)
    message(FATAL_ERROR "racer 0's time is '${ownTime}', expected at least 10.0:\n${text}")
  endif()
  # Ended through the race-end menu, each racer's place written once.
  if(NOT text MATCHES "\nupdateGame\t1\nplaces\t([1-8])\t([1-8])\t([1-8])\t([1-8])\t([1-8])\t([1-8])\t([1-8])\t([1-8])\n")
    message(FATAL_ERROR "not ended with places 1-8:\n${text}")
  endif()
  set(places ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5} ${CMAKE_MATCH_6}
             ${CMAKE_MATCH_7} ${CMAKE_MATCH_8})
  list(REMOVE_DUPLICATES places)
  list(LENGTH places distinct)
  if(NOT distinct EQUAL 8)
    message(FATAL_ERROR "the places are not 1-8 each once:\n${text}")
  endif()
endfunction()

# A demo race: built on a demo world of the first kind (indoor, never i02.bin), every racer a computer rider.
function(check_demo_results text)
  if(NOT text MATCHES "^race\nworld\ti(0[3-9]|10).bin\ntype\tindoor\n[^\n]*\nracers\t8\n")
    message(FATAL_ERROR "not a demo race of eight on an indoor world other than i02.bin:\n${text}")
  endif()
endfunction()
