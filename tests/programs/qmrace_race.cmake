cmake_minimum_required(VERSION 3.25)
# qmrace races headless, as a user runs it, on the build's data folder. MODE:
#   time10     a 10 s time race on a pad script that holds cross (throttle) from
#              the start and, after the finish, presses it again so the race-end
#              menu confirms: status 0, the race's console lines, eight racers in
#              the results with racer 0 at 10 s or more and furthest along the
#              track; run twice, the results and the screenshot are the same bytes;
#              a script that also steers ends in another state
#   restart    left before cross on the race-end menu ("Restart Race"): the race
#              is built again over what it kept (five "RESTART:" lines)
#   races3     three races: the second and third start on the same free memory
#   attract    idle on the start screen: the demo race is built after 900
#              pictures (30 s) and a press of start ends it; next, the start screen
#   countdown  stopped in the countdown: a start card in the middle of the picture
#   options    the world, length, players and computer riders of the command line
#              reach the race
#   nomaster   a disc without the common master file: one line naming it, status 1
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

# Runs qmrace headless on DATA with the arguments; `out` and `err` get its output. Fails the test
# unless the status is `expected`.
function(run_race expected)
  execute_process(COMMAND ${QMRACE} --headless --data ${DATA} --world i04.bin ${ARGN}
    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT "${status}" STREQUAL "${expected}")
    string(LENGTH "${stdout}" length)
    if(length GREATER 6000)
      math(EXPR from "${length} - 6000")
      string(SUBSTRING "${stdout}" ${from} -1 stdout)
    endif()
    message(FATAL_ERROR "qmrace ${ARGN}: status ${status}, expected ${expected}\n...${stdout}\n${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

function(expect_lines text)
  foreach(line ${ARGN})
    string(FIND "${text}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the output lacks '${line}'")
    endif()
  endforeach()
endfunction()

# Counts the occurrences of `needle` in `text` into `var`.
function(count_of text needle var)
  string(REGEX MATCHALL "${needle}" found "${text}")
  list(LENGTH found n)
  set(${var} ${n} PARENT_SCOPE)
endfunction()

# Confirming presses of cross, every 100 blanks over [from, to).
function(confirm_presses from to var)
  set(lines "")
  foreach(blank RANGE ${from} ${to} 100)
    math(EXPR up "${blank} + 10")
    string(APPEND lines "${blank} 0 press cross\n${up} 0 release cross\n")
  endforeach()
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

# The value of the results field `name` (a line "name<TAB>value") of the first block.
function(results_field text name var)
  if(NOT text MATCHES "\n${name}\t([^\n]*)")
    message(FATAL_ERROR "the results have no '${name}' line:\n${text}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/race_results.cmake)

# Pad 0 goes in at the first blank; cross goes down a second later, before the race is built.
if(MODE STREQUAL "time10")
  confirm_presses(1500 3500 confirm)
  file(WRITE ${WORKDIR}/ride.txt "0 0 plug\n60 0 press cross\n1400 0 release cross\n${confirm}")
  file(WRITE ${WORKDIR}/steer.txt
       "0 0 plug\n60 0 press cross\n450 0 lstick 40 128\n520 0 lstick 128 128\n1400 0 release cross\n${confirm}")
  set(args --time 10 --races 1)
  run_race(0 ${args} --pads ride.txt --results r1.txt --screenshot s1.png)
  expect_lines("${out}" "Init QM Game\n" "DInit QM Game\n" "Free Mem Before" "SOAK TEST COUNT = 1\n")
  file(READ ${WORKDIR}/r1.txt results)
  check_time10_results("${results}")
  run_race(0 ${args} --pads ride.txt --results r2.txt --screenshot s2.png)
  foreach(pair "r1.txt;r2.txt" "s1.png;s2.png")
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${pair} WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "two runs of the same race differ: ${pair}")
    endif()
  endforeach()
  run_race(0 ${args} --pads steer.txt --results r3.txt)
  file(READ ${WORKDIR}/r3.txt steered)
  race_state("${results}" straight)
  race_state("${steered}" turned)
  if(straight STREQUAL turned)
    message(FATAL_ERROR "steering left the bikes in the same state ${straight}")
  endif()
elseif(MODE STREQUAL "restart")
  # After the finish: left (to "Restart Race") and cross; the second race ends on the first item.
  confirm_presses(3600 6000 confirm)
  file(WRITE ${WORKDIR}/restart.txt
       "0 0 plug\n60 0 press cross\n1400 0 release cross\n1500 0 press left\n1510 0 release left\n"
       "1600 0 press cross\n1610 0 release cross\n${confirm}")
  run_race(0 --time 10 --races 1 --pads restart.txt --results r.txt)
  count_of("${out}" "RESTART:[^\n]*\n" restarts)
  count_of("${out}" "\nInit QM Game\n" races)
  count_of("${out}" "SOAK TEST COUNT" soaks)
  if(NOT restarts EQUAL 5 OR NOT races EQUAL 2 OR NOT soaks EQUAL 1)
    message(FATAL_ERROR "${restarts} RESTART lines, ${races} races, ${soaks} soak lines; expected 5, 2, 1:\n${out}")
  endif()
  file(READ ${WORKDIR}/r.txt results)
  count_of("${results}" "\nstate\t" blocks)
  if(NOT blocks EQUAL 2)
    message(FATAL_ERROR "${blocks} results blocks, expected one for each race:\n${results}")
  endif()
elseif(MODE STREQUAL "races3")
  # Each race ends 10 s after its gate; cross, pressed now and then, rides a little and confirms the end.
  confirm_presses(1500 12000 confirm)
  file(WRITE ${WORKDIR}/three.txt "0 0 plug\n${confirm}")
  run_race(0 --time 10 --races 3 --pads three.txt)
  string(REGEX MATCHALL "Free Mem Before[^\n]*" before "${out}")
  list(LENGTH before n)
  if(NOT n EQUAL 3)
    message(FATAL_ERROR "${n} 'Free Mem Before' lines for three races:\n${out}")
  endif()
  list(GET before 1 second)
  list(GET before 2 third)
  if(NOT second STREQUAL third)
    message(FATAL_ERROR "the third race starts on other memory than the second:\n${second}\n${third}")
  endif()
  expect_lines("${out}" "SOAK TEST COUNT = 3\n")
elseif(MODE STREQUAL "attract")
  # The demo race is built after 900 pictures (1800 blanks) of the start screen; start once it runs.
  run_race(0 --attract --frames 899)
  if(out MATCHES "Init QM Game")
    message(FATAL_ERROR "a demo race was built within 899 pictures:\n${out}")
  endif()
  file(WRITE ${WORKDIR}/start.txt "0 0 plug\n2600 0 press start\n2610 0 release start\n")
  run_race(0 --attract --races 1 --pads start.txt --results demo.txt)
  expect_lines("${out}" "Init QM Game\n" "DInit QM Game\n" "Next front end screen 33\n" "SOAK TEST COUNT = 1\n")
  file(READ ${WORKDIR}/demo.txt results)
  check_demo_results("${results}")
elseif(MODE STREQUAL "countdown")
  # Picture 110 is in the countdown; picture 60 in the camera sweep, before the cards.
  run_race(0 --frames 110 --screenshot card.png)
  execute_process(COMMAND ${CHECK} ${WORKDIR}/card.png RESULT_VARIABLE status OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "no start card in the middle of the picture: ${o}${e}")
  endif()
  run_race(0 --frames 60 --screenshot sweep.png)
  execute_process(COMMAND ${CHECK} ${WORKDIR}/sweep.png RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    message(FATAL_ERROR "the checker sees a start card before the countdown")
  endif()
elseif(MODE STREQUAL "options")
  # The front end's settings from the command line, as the race's results report them.
  run_race(0 --world B01 --laps 2 --cpu off --rider 3 --bike 5 --frames 200 --results baja.txt)
  expect_lines("${out}" "Frontend done, sending WorldFile b01.bin.\n")
  file(READ ${WORKDIR}/baja.txt results)
  if(NOT results MATCHES "^race\nworld\tb01.bin\ntype\tbaja\nlength\t2\tlaps\nracers\t1\n")
    message(FATAL_ERROR "not a two-lap Baja race of one:\n${results}")
  endif()
  run_race(0 --world o03.bin --players 2 --time 30 --frames 200 --results two.txt)
  file(READ ${WORKDIR}/two.txt results)
  if(NOT results MATCHES "^race\nworld\to03.bin\ntype\toutdoor\nlength\t30\tseconds\nracers\t2\n")
    message(FATAL_ERROR "not a 30 s outdoor race of two players:\n${results}")
  endif()
elseif(MODE STREQUAL "nomaster")
  file(COPY ${DATA}/ DESTINATION ${WORKDIR}/disc)
  file(REMOVE ${WORKDIR}/disc/COMMON/qm02dat.bin ${WORKDIR}/disc/COMMON/QM02DAT.BIN)
  execute_process(COMMAND ${QMRACE} --headless --data ${WORKDIR}/disc --races 1
    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT err MATCHES "^qmrace: cannot load the common master file 'COMMON.qm02dat.bin'\n$")
    message(FATAL_ERROR "a disc without the common master file: status ${status}\n${err}")
  endif()
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
