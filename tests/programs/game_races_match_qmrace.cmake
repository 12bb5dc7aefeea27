cmake_minimum_required(VERSION 3.25)
# The measure of the computer riders' stunts is the game's: game_races rides one race (WORLD, LAPS
# laps, difficulty LEVEL) until every rider has ended it, and qmrace --headless --ai-players rides
# the same race for as many pictures with its results; each racer's landed stunts and stunt points
# must be the same in both, and some rider must have landed one (else the two would agree on
# nothing). Both programs are run from the same build, so a change to the riders' choices changes
# both alike.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

execute_process(
  COMMAND ${GAME_RACES} --data ${DATA} --levels ${LEVEL} --laps ${LAPS} ${WORLD}
  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE measure ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "game_races: status ${status}\n${measure}\n${err}")
endif()
if(NOT measure MATCHES "\n?${WORLD} difficulty ${LEVEL}: ${LAPS} laps, ([0-9]+) racers, ([0-9]+) pictures,")
  message(FATAL_ERROR "game_races printed no race line for ${WORLD}:\n${measure}")
endif()
set(racers ${CMAKE_MATCH_1})
set(pictures ${CMAKE_MATCH_2})
if(NOT measure MATCHES "\n  landed stunts/points:([^\n]*)\n")
  message(FATAL_ERROR "game_races printed no landed stunts:\n${measure}")
endif()
string(REGEX MATCHALL "\\[[0-9]+\\] [0-9]+/-?[0-9]+" measured "${CMAKE_MATCH_1}")
list(LENGTH measured n)
if(NOT n EQUAL racers)
  message(FATAL_ERROR "game_races gave ${n} riders' stunts for ${racers} racers:\n${measure}")
endif()

execute_process(
  COMMAND ${QMRACE} --headless --data ${DATA} --ai-players --world ${WORLD} --laps ${LAPS} --difficulty ${LEVEL}
          --frames ${pictures} --results r.txt
  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace: status ${status}\n${err}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/race_results.cmake)
file(READ ${WORKDIR}/r.txt results)
race_racers("${results}" lines)
list(LENGTH lines n)
if(NOT n EQUAL racers)
  message(FATAL_ERROR "qmrace's results hold ${n} racers, game_races ${racers}:\n${results}")
endif()

set(landedAny 0)
foreach(line ${lines})
  # Counted from the end: the lap times hold commas of their own.
  string(REPLACE "," ";" fields "${line}")
  list(LENGTH fields count)
  if(count LESS 13)
    message(FATAL_ERROR "a racer line of ${count} fields, not 13:\n${results}")
  endif()
  list(GET fields 1 index)
  list(GET fields -5 points)
  list(GET fields -1 landed)
  set(game "[${index}] ${landed}/${points}")
  list(FIND measured "${game}" at)
  if(at LESS 0)
    message(FATAL_ERROR "racer ${index} landed ${landed} stunts for ${points} points in qmrace, not so in game_races "
                        "(${measured}):\n${results}\n${measure}")
  endif()
  if(landed GREATER 0)
    set(landedAny 1)
  endif()
endforeach()
if(NOT landedAny)
  message(FATAL_ERROR "no rider landed a stunt: the race shows nothing of the stunts\n${measure}")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the runs wrote).
file(REMOVE_RECURSE ${WORKDIR})
