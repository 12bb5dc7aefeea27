cmake_minimum_required(VERSION 3.25)
# qmrace --ai-players as a new user runs it: one race of LAPS laps on i04 with
# every bike, the player's too, ridden by the computer riders, and pad 0
# pressing cross every 100 blanks from the moment the bound has passed, within
# which every rider must end the last lap (BOUND_MS milliseconds from the gate:
# twice the race's way at a computer bike's top speed plus 10 s). Status 0,
# eight racers in the results, each with LAPS laps within the bound, and the
# run's one return to the front end. No press comes before the bound: a rider
# still riding the last lap then shows as fewer laps, one that ended it late as
# a time past the bound.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

# Blanks: 60 a second; the race is built and started within the first 10 s, so at blank `first` every
# rider's race time is past the bound. The player's bike has finished by then and the race-end menu
# is up (the presses go to it); the later presses stand in for one the menu does not take, up to
# 30 s on.
math(EXPR first "60 * (10 + (${BOUND_MS} + 999) / 1000)")
math(EXPR last "${first} + 60 * 30")
set(presses "")
foreach(press RANGE ${first} ${last} 100)
  math(EXPR release "${press} + 10")
  string(APPEND presses "${press} 0 press cross\n${release} 0 release cross\n")
endforeach()
file(WRITE ${WORKDIR}/pads.txt "0 0 plug\n${presses}")
execute_process(
  COMMAND ${QMRACE} --headless --data ${DATA} --ai-players --world i04.bin --laps ${LAPS} --races 1 --results r.txt --pads pads.txt
  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace --ai-players: status ${status}\n${err}")
endif()
if(NOT out MATCHES "SOAK TEST COUNT = 1\n")
  message(FATAL_ERROR "no \"SOAK TEST COUNT = 1\" line:\n${out}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/race_results.cmake)
file(READ ${WORKDIR}/r.txt text)
if(NOT text MATCHES "^race\nworld\ti04.bin\ntype\tindoor\nlength\t${LAPS}\tlaps\nracers\t8\n")
  message(FATAL_ERROR "not a ${LAPS}-lap race of eight on i04.bin:\n${text}")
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
  list(GET fields 5 laps)
  # The riders ride on after their finish until the race-end menu is confirmed: LAPS laps or more.
  if(laps LESS ${LAPS})
    message(FATAL_ERROR "racer ${index} rode ${laps} laps, not ${LAPS}:\n${text}")
  endif()
  # The time (three decimals) in milliseconds against the bound.
  if(NOT time MATCHES "^([0-9]+)\\.([0-9][0-9][0-9])$")
    message(FATAL_ERROR "racer ${index}'s time '${time}' is not seconds with three decimals:\n${text}")
  endif()
  math(EXPR ms "${CMAKE_MATCH_1} * 1000 + 1${CMAKE_MATCH_2} - 1000")
  if(ms GREATER ${BOUND_MS})
    message(FATAL_ERROR "racer ${index} took ${time} s, not within ${BOUND_MS} ms:\n${text}")
  endif()
endforeach()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
