cmake_minimum_required(VERSION 3.25)
# The menus played through qmrace headless on the build's data folder, as a pad script drives
# them, one process per run. MODE:
#   scripted   (RUN 1 or 2, each in its own WORKDIR) three visits of the front end, each ending
#              in a race that the player quits from the pause menu ("Exit Race"):
#              A  start, one player, difficulty 0, freestyle, accept x3: f01, 60 s, one racer;
#              A  again from the main menu, which reopens on its first item: the same race;
#              B  two players, difficulty 2, outdoor, left on the track (o10), laps index 4
#                 (20 laps), riders off, catch-up 1, riders 8 and 2, bikes 9 and 0: o10, 20
#                 laps, the two players only, named as riders 8 and 2.
#              After each race the main menu is next; the free memory before the front end is
#              the same on the second and third visits; the main menu after its slide-in is the
#              same picture on all three visits (and not the difficulty screen's); the title
#              tune plays at power-on, the menu tune again on each visit after a race.
#   same       the two scripted runs wrote the same console lines (but the "fileMem" lines,
#              which print host addresses), results, print log and pictures.
#   idle       past the memory-card screen (no card: cross) nobody touches the menus: the start
#              screen hands over to a demo
#              race after 900 pictures (30 s) without the menus' hand-off; a press of start in
#              the race ends it; the start screen is next and shows again.
# Skipped (a "skipped:" line) while the data folder has no screen file.
file(GLOB exp ${DATA}/FRONTEND/FE_game.exp ${DATA}/FRONTEND/FE_GAME.EXP)
if(NOT exp)
  message("skipped: the data folder has no front-end screen file yet")
  return()
endif()

function(run expected)
  execute_process(COMMAND ${QMRACE} --headless --data ${DATA} ${ARGN}
    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT "${status}" STREQUAL "${expected}")
    message(FATAL_ERROR "qmrace ${ARGN}: status ${status}, expected ${expected}\n${stdout}\n${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

function(expect_in text what)
  foreach(line ${ARGN})
    string(FIND "${text}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what} lacks '${line}':\n${text}")
    endif()
  endforeach()
endfunction()

# Fails with `why` unless the matches of `regex` in `text`, in order, are the list ARGN.
function(expect_matches text regex why)
  string(REGEX MATCHALL "${regex}" found "${text}")
  if(NOT found STREQUAL "${ARGN}")
    message(FATAL_ERROR "${why}: ${found}\n${text}")
  endif()
endfunction()

# The texts of print-log picture `picture`, without the picture column, into `var`.
function(texts_of log picture var)
  string(REGEX MATCHALL "(^|\n)${picture}\t[^\n]*" lines "${log}")
  list(TRANSFORM lines REPLACE "^\n?${picture}\t" "")
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

# Fails unless print-log pictures `from` to `to` all show the screen titled `title` and only it.
function(expect_screen log from to title)
  foreach(p RANGE ${from} ${to})
    texts_of("${log}" ${p} texts)
    if(NOT texts MATCHES "\t${title}(;|$)")
      message(FATAL_ERROR "picture ${p} is not the '${title}' screen (the script's timing moved?): ${texts}")
    endif()
  endforeach()
endfunction()

# The pad script: `tap` presses a button for 10 blanks (1/6 s); the presses of a screen are 30
# blanks (15 pictures, well past a slide-in's 7) apart.
set(script "# the front end's scripted runs\n0 0 plug\n")
set(hold 10)
macro(tap at button)
  math(EXPR _up "${at} + ${hold}")
  string(APPEND script "${at} 0 press ${button}\n${_up} 0 release ${button}\n")
endmacro()
# Quits a race: start pauses it, down twice to "Exit Race", cross. Cross is let go after 4 blanks,
# before the front end opens, so that the main menu does not take it for its own.
macro(quit_race at)
  tap(${at} start)
  math(EXPR _t "${at} + 30")
  tap(${_t} down)
  math(EXPR _t "${at} + 60")
  tap(${_t} down)
  math(EXPR _t "${at} + 90")
  math(EXPR _up "${_t} + 4")
  string(APPEND script "${_t} 0 press cross\n${_up} 0 release cross\n")
endmacro()
# Taps each button of ARGN 30 blanks apart from `at` on; `next` gets the blank after the last.
function(taps at next)
  set(t ${at})
  foreach(button ${ARGN})
    tap(${t} ${button})
    math(EXPR t "${t} + 30")
  endforeach()
  set(script "${script}" PARENT_SCOPE)
  set(${next} ${t} PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "scripted")
  file(REMOVE_RECURSE ${WORKDIR})
  file(MAKE_DIRECTORY ${WORKDIR})
  # No card: cross on the memory-card screen goes on to the start screen.
  tap(120 cross)
  # Run A: start, one player, difficulty 0, three downs to freestyle, accept on the type, the
  # track (f01, 60 s), the rider and the bike.
  taps(150 t start cross cross down down down cross cross cross cross)
  quit_race(500)
  # Run A again: the main menu, difficulty and race type reopen on what was chosen.
  taps(700 t cross cross cross cross cross cross)
  quit_race(940)
  # Run B.
  taps(1150 t down cross down down cross up cross left down left down right down right cross
       right right right right right right right right cross left cross right right cross cross)
  math(EXPR t "${t} + 60")
  quit_race(${t})
  file(WRITE ${WORKDIR}/pads.txt "${script}")
  # Pictures on show: the main menu after its slide-in on each visit, and the difficulty screen.
  set(shots menu1 44 difficulty 58 menu2 260 menu3 470)
  set(shotArgs)
  list(LENGTH shots n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET shots ${i} name)
    list(GET shots ${j} picture)
    list(APPEND shotArgs --screenshot-at ${picture} ${name}.png)
  endforeach()
  run(0 --races 3 --pads pads.txt --results results.txt --print-log print.txt ${shotArgs})
  string(REGEX REPLACE "(^|\n)fileMem [^\n]*" "" kept "${out}")
  file(WRITE ${WORKDIR}/console.txt "${kept}")

  # The hand-offs and the screen after each race.
  set(handoff "Frontend done, sending WorldFile")
  expect_matches("${out}" "${handoff} [^\n]*" "the hand-offs were not f01, f01, o10"
                 "${handoff} f01.bin." "${handoff} f01.bin." "${handoff} o10.bin.")
  expect_matches("${out}" "Next front end screen [0-9]+" "not the main menu after each race"
                 "Next front end screen 32" "Next front end screen 32" "Next front end screen 32")

  # The races, as the results report them.
  file(READ ${WORKDIR}/results.txt results)
  set(a "race\nworld\tf01.bin\ntype\tfreestyle\nlength\t60\tseconds\nracers\t1\ngameEndState\t1")
  set(b "race\nworld\to10.bin\ntype\toutdoor\nlength\t20\tlaps\nracers\t2\ngameEndState\t1")
  expect_matches("${results}" "race\nworld\t[^\n]*\ntype\t[^\n]*\nlength\t[^\n]*\nracers\t[^\n]*\ngameEndState\t[^\n]*"
                 "not two quit 60 s freestyle races of one and a quit 20-lap o10 race of two" "${a}" "${a}" "${b}")
  expect_matches("${results}" "\nupdateGame\t[0-9]" "a race did not end as a player ends it"
                 "\nupdateGame\t1" "\nupdateGame\t1" "\nupdateGame\t1")
  string(REGEX MATCH "world\to10.bin.*" last "${results}")
  foreach(racer "0\tWes Okafor" "1\tRex Cantrell")
    if(NOT last MATCHES "\nracer\t[0-9]\t${racer}\t")
      message(FATAL_ERROR "run B's racer ${racer} is not there:\n${last}")
    endif()
  endforeach()

  # The memory each front end starts on: the same after the first and the second race.
  string(REGEX MATCHALL "Before Frontend Used Mem = [0-9]+k   Free Mem = [0-9]+k" before "${out}")
  list(LENGTH before visits)
  if(NOT visits EQUAL 3)
    message(FATAL_ERROR "${visits} front-end visits, expected 3:\n${out}")
  endif()
  list(GET before 1 second)
  list(GET before 2 third)
  if(NOT second STREQUAL third)
    message(FATAL_ERROR "the front end started on other memory after the second race:\n${second}\n${third}")
  endif()

  # Music: the title tune at power-on; after each race the menu tune starts again. The console
  # names a stream as it starts playing; text up to the first hand-off is the first visit's, each
  # later stretch a race's and then the next visit's.
  string(REPLACE ";" "," text "${out}")
  string(REPLACE "Frontend done" ";" visitTexts "${text}")
  list(GET visitTexts 0 first)
  if(NOT first MATCHES "AMM: playing cdrom0:.AUDIO.TITLE.STM\n")
    message(FATAL_ERROR "the title tune did not play on the first visit:\n${first}")
  endif()
  foreach(stretch 1 2)
    list(GET visitTexts ${stretch} text)
    if(NOT text MATCHES "AMM: playing cdrom0:.AUDIO.MENUTUNE.STM\n")
      message(FATAL_ERROR "the menu tune did not start again after race ${stretch}:\n${text}")
    endif()
  endforeach()

  # The pictures were taken where the script means them to be.
  file(READ ${WORKDIR}/print.txt log)
  expect_screen("${log}" 40 44 "MAIN MENU")
  expect_screen("${log}" 55 58 "DIFFICULTY")
  expect_screen("${log}" 255 260 "MAIN MENU")
  expect_screen("${log}" 465 470 "MAIN MENU")
  foreach(visit 2 3)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files menu1.png menu${visit}.png
                    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "the main menu on visit ${visit} is not the picture of visit 1 (menu${visit}.png, menu1.png)")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files menu1.png difficulty.png
                  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE diff)
  if(diff EQUAL 0)
    message(FATAL_ERROR "the main menu and the difficulty screen are the same picture")
  endif()
elseif(MODE STREQUAL "same")
  foreach(file console.txt results.txt print.txt pads.txt menu1.png difficulty.png menu2.png menu3.png)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FIRST}/${file} ${SECOND}/${file} RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "the two scripted runs differ in ${file} (${FIRST}, ${SECOND})")
    endif()
  endforeach()
  # Passed: the two runs' scratch folders go (kept when they differ).
  file(REMOVE_RECURSE ${FIRST} ${SECOND})
elseif(MODE STREQUAL "idle")
  file(REMOVE_RECURSE ${WORKDIR})
  file(MAKE_DIRECTORY ${WORKDIR})
  # Cross at picture 15 answers the memory-card screen (no card); the start screen opens at 16 and
  # the demo race's first picture is 916; start 29 pictures into it, held for five pictures: still
  # down when the front end comes back, where it is no press (the start screen stays).
  file(WRITE ${WORKDIR}/pads.txt "0 0 plug\n120 0 press cross\n130 0 release cross\n2000 0 press start\n2010 0 release start\n")
  run(0 --frames 1000 --pads pads.txt --results demo.txt --print-log print.txt)
  # The demo loop filled the options: the line names the world-name buffer the menus left empty;
  # the second is the visit the picture limit stopped.
  string(REGEX MATCHALL "Frontend done, sending WorldFile [^\n]*\n" handoffs "${out}")
  if(NOT handoffs STREQUAL "Frontend done, sending WorldFile .\n;Frontend done, sending WorldFile .\n")
    message(FATAL_ERROR "not the hand-off lines of a demo race and a stopped visit: ${handoffs}\n${out}")
  endif()
  if(out MATCHES "SM resources:")
    message(FATAL_ERROR "the start screen saw the start that ended the demo race:\n${out}")
  endif()
  expect_in("${out}" "the console" "Next front end screen 33\n" "SOAK TEST COUNT = 1\n")
  file(READ ${WORKDIR}/demo.txt results)
  if(NOT results MATCHES "^race\nworld\ti(0[3-9]|10).bin\ntype\tindoor\nlength\t[^\n]*\nracers\t8\ngameEndState\t[^\n]*\nFramecounter\t([0-9]+)\n")
    message(FATAL_ERROR "not an indoor demo race of eight (the first demo is indoor, never i02):\n${results}")
  endif()
  if(CMAKE_MATCH_2 GREATER_EQUAL 2700)
    message(FATAL_ERROR "the demo race ran its 90 s: start did not end it:\n${results}")
  endif()
  file(READ ${WORKDIR}/print.txt log)
  # The start screen up to picture 915, the demo race's caption from 916.
  expect_screen("${log}" 880 915 "PRESS START")
  texts_of("${log}" 916 texts)
  if(NOT texts MATCHES "DEMO LOOP")
    message(FATAL_ERROR "picture 916 is not the demo race's: ${texts}")
  endif()
  # After the race, the start screen again (and no second demo race).
  expect_screen("${log}" 990 999 "PRESS START")
  # Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
  file(REMOVE_RECURSE ${WORKDIR})
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
