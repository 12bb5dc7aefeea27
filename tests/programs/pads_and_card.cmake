cmake_minimum_required(VERSION 3.25)
# qmrace's pad and card options, run as a user runs them. MODE picks the check:
#   replay   a scripted run is recorded; the recording played back and recorded
#            again gives the same file (the same pad reads at every blank)
#   badline  a bad script line stops the run with FILE:LINE: reason
#   foreign  a folder with files but no .card is refused and left as it was
#   newcard  a new folder becomes a fresh formatted card
#   datafolder  without --card or --headless (and no display) the player's card is made
#            in $XDG_DATA_HOME/qmrace/card0, a fresh formatted card; --card none makes none
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

function(run_qmrace expected_status)
  execute_process(COMMAND ${QMRACE} --headless --world i04.bin ${ARGN}
    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT "${status}" STREQUAL "${expected_status}")
    message(FATAL_ERROR "qmrace ${ARGN}: status ${status}, expected ${expected_status}\n${out}\n${err}")
  endif()
  set(last_stderr "${err}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "replay")
  file(WRITE ${WORKDIR}/s.txt
    "# two pads, a press, sticks and an unplug\n"
    "0 0 plug\n"
    "95 0 press cross r1\n"
    "100 0 lstick 200 60\n"
    "104 4 plug digital\n"
    "110 0 pressure r1 40\n"
    "120 4 press start\n"
    "130 0 release cross\n"
    "140 0 unplug\n"
    "150 0 plug nopressure\n"
    "160 0 rstick 1 1\n")
  run_qmrace(0 --pads s.txt --record-pads r1.txt --frames 120)
  run_qmrace(0 --pads r1.txt --record-pads r2.txt --frames 120)
  file(READ ${WORKDIR}/r1.txt first)
  file(READ ${WORKDIR}/r2.txt second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "the replayed run read other pads:\n--- recorded\n${first}\n--- replayed\n${second}")
  endif()
  # Events are stamped with the blank the run read them at, which depends on the frame pacing.
  foreach(expected "0 plug" "0 press r1 cross" "4 plug digital" "0 pressure r1 40" "0 unplug" "0 rstick 1 1")
    if(NOT first MATCHES "\n[0-9]+ ${expected}\n")
      message(FATAL_ERROR "the recording lacks '<blank> ${expected}':\n${first}")
    endif()
  endforeach()
elseif(MODE STREQUAL "badline")
  file(WRITE ${WORKDIR}/bad.txt "0 0 plug\n5 8 press cross\n")
  run_qmrace(2 --pads bad.txt --frames 10)
  if(NOT last_stderr MATCHES "bad.txt:2: bad pad '8' \\(0-7\\)")
    message(FATAL_ERROR "unexpected message: ${last_stderr}")
  endif()
elseif(MODE STREQUAL "foreign")
  file(WRITE ${WORKDIR}/foreign/notes.txt "mine")
  run_qmrace(2 --card foreign --frames 1)
  if(NOT last_stderr MATCHES "foreign: holds files but no .card")
    message(FATAL_ERROR "unexpected message: ${last_stderr}")
  endif()
  file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${WORKDIR}/foreign ${WORKDIR}/foreign/*)
  file(READ ${WORKDIR}/foreign/notes.txt notes)
  if(NOT left STREQUAL "notes.txt" OR NOT notes STREQUAL "mine")
    message(FATAL_ERROR "the folder was touched: ${left}")
  endif()
elseif(MODE STREQUAL "newcard")
  run_qmrace(0 --card new/card --frames 1)
  file(READ ${WORKDIR}/new/card/.card meta)
  if(NOT meta MATCHES "^qmcard 1\nformatted 1\nidentity [0-9]+\ncapacity 8000\n$")
    message(FATAL_ERROR "not a fresh card: ${meta}")
  endif()
elseif(MODE STREQUAL "datafolder")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=nosuchdriver
                          SDL_AUDIODRIVER=dummy XDG_DATA_HOME=${WORKDIR}/home ${QMRACE} --world i04.bin --frames 1
                  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qmrace without --headless: status ${status}\n${out}\n${err}")
  endif()
  file(READ ${WORKDIR}/home/qmrace/card0/.card meta)
  if(NOT meta MATCHES "^qmcard 1\nformatted 1\nidentity [0-9]+\ncapacity 8000\n$")
    message(FATAL_ERROR "not a fresh card: ${meta}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=nosuchdriver
                          SDL_AUDIODRIVER=dummy XDG_DATA_HOME=${WORKDIR}/other ${QMRACE} --card none --world i04.bin
                          --frames 1
                  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR EXISTS ${WORKDIR}/other)
    message(FATAL_ERROR "--card none made a card or failed (${status}):\n${err}")
  endif()
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
