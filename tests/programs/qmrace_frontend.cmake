cmake_minimum_required(VERSION 3.25)
# qmrace's menus, headless, on a copy of the build's data folder. MODE:
#   noexp      the copy lacks "frontend\FE_game.exp": one line naming it, status 1
#   badexp     the copy's screen file is damaged: one line naming it, status 1
#   play       the play command through the menus on a copy without "move_l.snd": the
#              missing sound is named once, the memory-card screen shows first, the built-in
#              script answers it (no card) and presses through the menus
#              ("Frontend done, sending WorldFile f01.bin."), the 60 s freestyle time race
#              runs and ends, its end screen is confirmed within 4 pictures of coming up, the
#              main menu is next, status 0. Skipped (a "skipped:" line) while
#              the data folder has no screen file.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(COPY ${DATA}/ DESTINATION ${WORKDIR}/disc)
file(GLOB exp ${WORKDIR}/disc/FRONTEND/FE_game.exp ${WORKDIR}/disc/FRONTEND/FE_GAME.EXP)

function(run expected)
  execute_process(COMMAND ${QMRACE} --headless --data ${WORKDIR}/disc ${ARGN}
    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT "${status}" STREQUAL "${expected}")
    message(FATAL_ERROR "qmrace ${ARGN}: status ${status}, expected ${expected}\n${stdout}\n${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "noexp")
  if(exp)
    file(REMOVE ${exp})
  endif()
  run(1 --races 1)
  if(NOT err MATCHES "^qmrace: cannot load the front end's screens 'frontend.FE_game.exp'\n$")
    message(FATAL_ERROR "a disc without the screen file:\n${err}")
  endif()
elseif(MODE STREQUAL "badexp")
  file(WRITE ${WORKDIR}/disc/FRONTEND/FE_game.exp "not a screen file, only a few bytes of text\n")
  if(exp AND NOT exp STREQUAL "${WORKDIR}/disc/FRONTEND/FE_game.exp")
    file(REMOVE ${exp})
  endif()
  run(1 --races 1)
  if(NOT err MATCHES "^qmrace: the front end's screens 'frontend.FE_game.exp' are damaged\n$")
    message(FATAL_ERROR "a damaged screen file:\n${err}")
  endif()
elseif(MODE STREQUAL "play")
  if(NOT exp)
    message("skipped: the data folder has no front-end screen file yet")
    return()
  endif()
  file(GLOB move ${WORKDIR}/disc/FRONTEND/SOUND/move_l.snd ${WORKDIR}/disc/FRONTEND/SOUND/MOVE_L.SND)
  file(REMOVE ${move})
  run(0 --races 1 --autoplay --results r.txt --print-log p.txt)
  string(REGEX MATCHALL "move_l.snd" named "${out}")
  list(LENGTH named count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "the missing sound is named ${count} times:\n${out}")
  endif()
  foreach(line "Frontend done, sending WorldFile f01.bin.\n" "Next front end screen 32\n" "SOAK TEST COUNT = 1\n")
    string(FIND "${out}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "no line '${line}':\n${out}")
    endif()
  endforeach()
  # The run starts at the memory-card screen (no card), which the script answers with circle, then
  # cross: the start screen's prompt follows.
  file(READ ${WORKDIR}/p.txt printed)
  if(NOT printed MATCHES "(^|\n)1\t[^\n]*\tNo Memory Card Found.\n" OR
     NOT printed MATCHES "(^|\n)16\t[^\n]*\tPRESS START\n")
    string(SUBSTRING "${printed}" 0 400 head)
    message(FATAL_ERROR "the play command did not start at the memory-card screen, then the start screen:\n${head}")
  endif()
  # The race-end screen confirms as soon as it is up: a picture or two of it, not seconds of it.
  string(REGEX MATCHALL "\n[0-9]+\t[^\n]*\tRANK\n" table "${printed}")
  list(LENGTH table shown)
  if(shown LESS 1 OR shown GREATER 4)
    message(FATAL_ERROR "the race-end screen was drawn in ${shown} pictures, not 1 to 4")
  endif()
  file(READ ${WORKDIR}/r.txt results)
  if(NOT results MATCHES "^race\nworld\tf01.bin\ntype\tfreestyle\nlength\t60\tseconds\nracers\t1\n")
    message(FATAL_ERROR "not a 60 s freestyle race of one rider:\n${results}")
  endif()
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
