cmake_minimum_required(VERSION 3.25)
# qmrace races headless, as a user runs it, on the build's data folder. MODE:
#   time10     a 10 s time race on a pad script that holds cross (throttle) from
#              the start and, after the finish, presses it again so the race-end
#              menu confirms: status 0, the race's console lines, eight racers in
#              the results with racer 0 at 10 s or more and furthest along the
#              track; run twice, the results and the screenshot are the same bytes;
#              a script that also steers ends in another state
#              the results say the race ended (updateGame 1) with places 1-8; between
#              the finish and the confirm, a picture of the print log holds the race
#              end's title and menu; from picture 5 until the race end every picture
#              prints the six stat lines and the speed, none after
#   restart    left before cross on the race-end menu ("Restart Race"): the race
#              is built again over what it kept (five "RESTART:" lines)
#   pauserestart  start, down, cross: "Restart Race" from the pause menu; the
#              second race finishes and confirms (results 2, then 1); run twice,
#              results, print log and screenshot are the same bytes
#   pause      a 60 s race paused at 10 s, down twice, cross ("Exit Race"): quit
#              well before 60 s; the paused pictures differ only where the bar moved
#   unplug     pad 0 pulled out mid-race: the pause menu every picture until, back
#              in, start resumes; the race then ends as usual
#   races3     three races: the second and third start on the same free memory
#   attract    idle on the start screen: the demo race is built after 900
#              pictures (30 s) and a press of start ends it; next, the start screen
#   countdown  stopped in the countdown: a start card in the middle of the picture
#   options    the world, length, players and computer riders of the command line
#              reach the race; two players' stat lines stand in both views without a
#              speed; a 60 s freestyle race's first stat line counts down from 1.00.00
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

# Confirming presses of cross every 8 blanks over [from, to], then every 100 blanks up to `last`:
# the race-end menu is confirmed within a few pictures of coming up at about blank `from`, and the
# later presses stand behind them should it come up later.
function(prompt_confirm_presses from to last var)
  set(lines "")
  foreach(blank RANGE ${from} ${to} 8)
    math(EXPR up "${blank} + 4")
    string(APPEND lines "${blank} 0 press cross\n${up} 0 release cross\n")
  endforeach()
  math(EXPR next "${to} + 100")
  confirm_presses(${next} ${last} later)
  set(${var} "${lines}${later}" PARENT_SCOPE)
endfunction()

# The value of the results field `name` (a line "name<TAB>value") of the first block.
function(results_field text name var)
  if(NOT text MATCHES "\n${name}\t([^\n]*)")
    message(FATAL_ERROR "the results have no '${name}' line:\n${text}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/race_results.cmake)

# The print log's lines (docs/formats.md) of picture `picture`, each "picture<TAB>...\n", in `var`.
function(picture_lines log picture var)
  string(REGEX MATCHALL "(^|\n)${picture}\t[^\n]*" lines "${log}")
  if(lines STREQUAL "")
    message(FATAL_ERROR "the print log has no line of picture ${picture}")
  endif()
  string(REPLACE ";" "" lines "${lines}")
  set(${var} "${lines}\n" PARENT_SCOPE)
endfunction()

# The print log's heads-up display lines: for each picture of FILE, `stat_<picture>` counts the
# stat lines (uni18.fnt at x -258) and `speed_<picture>` the speed numbers (digital.fnt);
# `slow_<picture>` holds any fastest lap (y -169) that is not "N/A", `end` the first picture of
# the race end ("RACE RESULTS" or "FREESTYLE"), -1 without one; `pictures` the pictures seen,
# `statys` the stat lines' y values of the last picture that has any, `texts_<y>` their texts.
macro(read_hud_lines file)
  foreach(picture IN LISTS pictures)
    unset(seen_${picture})
    unset(slow_${picture})
  endforeach()
  foreach(y -226 -207 -188 -169 -150 -131 -111 -92 -73 -54 -35 -16)
    unset(texts_${y})
  endforeach()
  file(STRINGS ${file} hud_lines)
  set(end -1)
  set(pictures "")
  set(statys "")
  set(statys_picture "")
  foreach(line IN LISTS hud_lines)
    string(REPLACE "\t" ";" f "${line}")
    list(LENGTH f n)
    if(n LESS 6)
      continue()
    endif()
    list(GET f 0 picture)
    list(GET f 1 font)
    list(GET f 2 x)
    list(GET f 3 y)
    list(GET f 5 text)
    if(NOT DEFINED seen_${picture})
      set(seen_${picture} 1)
      set(stat_${picture} 0)
      set(speed_${picture} 0)
      list(APPEND pictures ${picture})
    endif()
    if(font STREQUAL "uni18.fnt" AND x EQUAL -258)
      math(EXPR stat_${picture} "${stat_${picture}} + 1")
      if(y EQUAL -169 AND NOT text STREQUAL "N/A")
        set(slow_${picture} "${text}")
      endif()
      if(NOT statys_picture STREQUAL picture)
        set(statys "")
        set(statys_picture ${picture})
      endif()
      list(APPEND statys ${y})
      list(APPEND texts_${y} "${text}")
    elseif(font STREQUAL "digital.fnt")
      math(EXPR speed_${picture} "${speed_${picture}} + 1")
    endif()
    if(end EQUAL -1 AND (text STREQUAL "RACE RESULTS" OR text STREQUAL "FREESTYLE"))
      set(end ${picture})
    endif()
  endforeach()
endmacro()

# Pad 0 goes in at the first blank; cross goes down a second later, before the race is built.
if(MODE STREQUAL "time10")
  # The race's end screen comes up at about blank 1010 (picture 460): cross goes up then, and a
  # press every 8 blanks confirms the race-end menu within a few pictures; presses every 100
  # blanks stand behind them.
  prompt_confirm_presses(1014 1200 3500 confirm)
  file(WRITE ${WORKDIR}/ride.txt "0 0 plug\n60 0 press cross\n1010 0 release cross\n${confirm}")
  file(WRITE ${WORKDIR}/steer.txt
       "0 0 plug\n60 0 press cross\n450 0 lstick 40 128\n520 0 lstick 128 128\n1010 0 release cross\n${confirm}")
  set(args --time 10 --races 1)
  # The first run also keeps the print log (which never changes a picture: the second run, without
  # it, must give the same bytes).
  run_race(0 ${args} --pads ride.txt --results r1.txt --screenshot s1.png --print-log p.txt)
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
  # The heads-up display: from picture 5 every picture has the six stat lines and the speed
  # number until the race end shows, none after (up to the confirm); no lap is closed, so the
  # fastest is "N/A".
  read_hud_lines(${WORKDIR}/p.txt)
  if(end EQUAL -1)
    message(FATAL_ERROR "the print log never shows the race end")
  endif()
  foreach(picture IN LISTS pictures)
    if(picture LESS 5)
      continue()
    endif()
    if(picture LESS end AND (NOT stat_${picture} EQUAL 6 OR NOT speed_${picture} EQUAL 1))
      message(FATAL_ERROR "picture ${picture} of the race: ${stat_${picture}} stat lines, ${speed_${picture}} speeds")
    endif()
    if(NOT picture LESS end AND (stat_${picture} GREATER 0 OR speed_${picture} GREATER 0))
      message(FATAL_ERROR "picture ${picture}, after the finish at ${end}: the heads-up display still prints")
    endif()
    if(DEFINED slow_${picture})
      message(FATAL_ERROR "picture ${picture}: a fastest lap '${slow_${picture}}' before any lap")
    endif()
  endforeach()
  # The race end's first picture, after the finish and before the confirm: its title and menu are
  # on the screen.
  file(READ ${WORKDIR}/p.txt log)
  picture_lines("${log}" ${end} shown)
  foreach(line "uni25yel.fnt	0	-185	1	RACE RESULTS" "uni18.fnt	-110	178	1	Quit To Main"
               "uni18.fnt	110	178	1	Restart Race")
    string(FIND "${shown}" "	${line}
" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "picture ${end} of the print log lacks '${line}':
${shown}")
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
  # After the finish (the end screen comes up at about blank 1010): left (to "Restart Race") and
  # cross; the second race ends on the first item. Built again at blank 1100, the second race ends
  # at about blank 2020, as the first did 920 blanks after its start; presses every 8 blanks
  # confirm it within a few pictures, presses every 100 stand behind them.
  prompt_confirm_presses(2030 2300 6000 confirm)
  file(WRITE ${WORKDIR}/restart.txt
       "0 0 plug\n60 0 press cross\n1010 0 release cross\n1060 0 press left\n1070 0 release left\n"
       "1100 0 press cross\n1110 0 release cross\n${confirm}")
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
  if(NOT results MATCHES "\nupdateGame\t2\n.*\nupdateGame\t1\n")
    message(FATAL_ERROR "the races did not end with a restart, then a finish:\n${results}")
  endif()
elseif(MODE STREQUAL "pauserestart")
  # Start pauses 10 s into the script; down to "Restart Race"; cross. The second race is ridden
  # on three short presses of cross to its end (its end screen at about blank 1730) and confirmed.
  confirm_presses(1500 1700 ridden)
  prompt_confirm_presses(1734 1900 4500 confirm)
  file(WRITE ${WORKDIR}/pause_restart.txt
       "0 0 plug\n60 0 press cross\n580 0 release cross\n600 0 press start\n610 0 release start\n"
       "700 0 press down\n710 0 release down\n800 0 press cross\n810 0 release cross\n${ridden}${confirm}")
  foreach(run 1 2)
    run_race(0 --time 10 --races 1 --pads pause_restart.txt --results r${run}.txt --print-log p${run}.txt
             --screenshot s${run}.png)
    if(run EQUAL 1)
      count_of("${out}" "RESTART:[^\n]*\n" restarts)
      if(NOT restarts EQUAL 5)
        message(FATAL_ERROR "${restarts} RESTART lines, expected 5:\n${out}")
      endif()
    endif()
  endforeach()
  file(READ ${WORKDIR}/r1.txt results)
  if(NOT results MATCHES "^race\n.*\nupdateGame\t2\n.*\nrace\n.*\ngameEndState\t0\n.*\nupdateGame\t1\n")
    message(FATAL_ERROR "not a restarted race, then a finished one:\n${results}")
  endif()
  foreach(pair "r1.txt;r2.txt" "p1.txt;p2.txt" "s1.png;s2.png")
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${pair} WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "two runs of the same restart differ: ${pair}")
    endif()
  endforeach()
elseif(MODE STREQUAL "pause")
  # Start 10 s into the script (after the gate), down, down, cross: "Exit Race".
  file(WRITE ${WORKDIR}/pause.txt
       "0 0 plug\n60 0 press cross\n600 0 press start\n610 0 release start\n650 0 release cross\n"
       "700 0 press down\n710 0 release down\n800 0 press down\n810 0 release down\n"
       "900 0 press cross\n910 0 release cross\n")
  # The same run saves the paused pictures (below).
  run_race(0 --time 60 --races 1 --pads pause.txt --results quit.txt --screenshot-at 280 paused280.png
           --screenshot-at 330 paused330.png --screenshot-at 380 paused380.png)
  file(READ ${WORKDIR}/quit.txt results)
  if(NOT results MATCHES "\ngameEndState\t1\n.*\nupdateGame\t1\n")
    message(FATAL_ERROR "the race was not quit:\n${results}")
  endif()
  if(NOT results MATCHES "\nracer\t[0-9]+\t0\t[^\t]*\t([0-9.]+)\t" OR CMAKE_MATCH_1 GREATER_EQUAL 60)
    message(FATAL_ERROR "racer 0 rode the whole 60 s (${CMAKE_MATCH_1}):\n${results}")
  endif()
  # Paused on line 0, then 1, then 2 ("Exit Race"): inside the plate (x 182-457, from the header's
  # top at row 125 to the plate's bottom at 314) the header stays as it was and the change reaches the
  # two bars' rows. The 3D scene is drawn again under the menu lines every paused picture and
  # need not stand still, so the rows between the bars may change too.
  # Line s's bar covers rows 224 + 0.9 (-72 + 21 s) to 224 + 0.9 (-48 + 21 s), x 176 to 463. Blends
  # over the clear come out a unit or two apart from picture to picture: larger changes count.
  foreach(step "280;330;159;201" "330;380;178;220")
    list(GET step 0 from)
    list(GET step 1 to)
    list(GET step 2 top)
    list(GET step 3 bottom)
    execute_process(COMMAND ${DIFFBOX} paused${from}.png paused${to}.png 8 182 125 457 313
      WORKING_DIRECTORY ${WORKDIR}
      RESULT_VARIABLE status OUTPUT_VARIABLE box OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR NOT box MATCHES "^([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+)$")
      message(FATAL_ERROR "pictures ${from} and ${to} do not differ (${box})")
    endif()
    if(CMAKE_MATCH_2 LESS 159 OR CMAKE_MATCH_2 GREATER bottom OR CMAKE_MATCH_4 LESS top)
      message(FATAL_ERROR "pictures ${from} and ${to} differ in ${box}: the header changed, or nothing in the bars' rows ${top}-${bottom}")
    endif()
  endforeach()
elseif(MODE STREQUAL "unplug")
  # Pulled out 5 s after the gate, back in 3 s later, start 2 s after that; the race then runs on
  # to its end at about blank 1610 (picture 760).
  prompt_confirm_presses(1614 1800 5000 confirm)
  file(WRITE ${WORKDIR}/unplug.txt
       "0 0 plug\n60 0 press cross\n700 0 unplug\n880 0 plug\n1000 0 press start\n1010 0 release start\n"
       "1020 0 press cross\n1500 0 release cross\n${confirm}")
  run_race(0 --time 15 --races 1 --pads unplug.txt --results r.txt --print-log p.txt)
  file(READ ${WORKDIR}/r.txt results)
  if(NOT results MATCHES "\ngameEndState\t0\n.*\nupdateGame\t1\n")
    message(FATAL_ERROR "the race did not run to its end after the pause:\n${results}")
  endif()
  file(READ ${WORKDIR}/p.txt log)
  string(REGEX MATCHALL "(^|\n)[0-9]+\tuni18.fnt\t0\t-70\t1\tResume Race" menus "${log}")
  set(first "")
  set(previous "")
  foreach(m ${menus})
    string(REGEX REPLACE "^\n?([0-9]+)\t.*" "\\1" picture "${m}")
    if(NOT first STREQUAL "")
      math(EXPR next "${previous} + 1")
    endif()
    if(first STREQUAL "")
      set(first ${picture})
    elseif(NOT picture EQUAL next)
      message(FATAL_ERROR "the menu is missing between pictures ${previous} and ${picture}")
    endif()
    set(previous ${picture})
  endforeach()
  # Out from about picture 305 to the start at about 455.
  if(first STREQUAL "" OR first GREATER 320 OR previous LESS 440 OR previous GREATER 470)
    message(FATAL_ERROR "the menu shows from picture '${first}' to '${previous}', expected about 305 to 455")
  endif()
elseif(MODE STREQUAL "races3")
  # Each race ends 10 s after its gate (the first at about blank 1000); cross, pressed now and then,
  # rides a little and confirms the end.
  confirm_presses(1100 12000 confirm)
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
  # Picture 110 is in the countdown; picture 60 (saved in the same run) in the camera sweep, before
  # the cards.
  run_race(0 --frames 110 --screenshot card.png --screenshot-at 60 sweep.png)
  execute_process(COMMAND ${CHECK} ${WORKDIR}/card.png RESULT_VARIABLE status OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "no start card in the middle of the picture: ${o}${e}")
  endif()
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
  run_race(0 --world o03.bin --players 2 --time 30 --frames 200 --results two.txt --print-log two.log)
  file(READ ${WORKDIR}/two.txt results)
  if(NOT results MATCHES "^race\nworld\to03.bin\ntype\toutdoor\nlength\t30\tseconds\nracers\t2\n")
    message(FATAL_ERROR "not a 30 s outdoor race of two players:\n${results}")
  endif()
  # Split screen: the stat lines at y -111 to -16 in both views, never a speed number.
  read_hud_lines(${WORKDIR}/two.log)
  list(LENGTH statys n)
  foreach(y -111 -92 -73 -54 -35 -16)
    list(REMOVE_ITEM statys ${y})
  endforeach()
  if(NOT n EQUAL 12 OR NOT statys STREQUAL "")
    message(FATAL_ERROR "two players' last picture has ${n} stat lines, some at y ${statys}")
  endif()
  foreach(picture IN LISTS pictures)
    if(speed_${picture} GREATER 0)
      message(FATAL_ERROR "picture ${picture} of a two-player race prints a speed")
    endif()
  endforeach()
  # Freestyle: the first stat line is the time left, 1.00.00 of a 60 s race, counting down.
  run_race(0 --world f01.bin --time 60 --frames 200 --print-log free.log)
  read_hud_lines(${WORKDIR}/free.log)
  if(NOT DEFINED texts_-226)
    message(FATAL_ERROR "a freestyle race prints no time left")
  endif()
  list(GET texts_-226 0 first)
  list(GET texts_-226 -1 last)
  if(NOT first STREQUAL "1.00.00" OR NOT last MATCHES "^0\\.5[0-9]\\.[0-9][0-9]$")
    message(FATAL_ERROR "a 60 s freestyle race's time left runs from '${first}' to '${last}'")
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
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
