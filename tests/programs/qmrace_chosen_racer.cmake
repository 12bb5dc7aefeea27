cmake_minimum_required(VERSION 3.25)
# The rider and bike picked on the menus are the ones raced, in the menus' colours. A pad script
# plays qmrace headless from power-on: no card, start, one player, difficulty 0, outdoor (its
# light is white, so the racers show their own colours), the first track (o01), right twice on the rider screen (rider 3 on show), right eight times on the
# bike screen (bike 9 on show), then the race until picture FRAMES. Checks:
# - the print log shows the rider and bike screens where the pictures of them were taken;
# - the race is o01's; its results name racer 0 as rider 3 (the game's rider 2), and the race
#   loaded the high-detail files of rider 3 and bike 9 for the player;
# - racer_colours_check: player 0's rider and bike in the race's last picture wear the colours
#   of the pictures the menus showed for them.
# Skipped (a "skipped:" line) while the data folder has no screen file.
file(GLOB exp ${DATA}/FRONTEND/FE_game.exp ${DATA}/FRONTEND/FE_GAME.EXP)
if(NOT exp)
  message("skipped: the data folder has no front-end screen file yet")
  return()
endif()
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

# `tap` presses a button for 10 blanks; presses are 30 blanks (15 pictures) apart.
set(script "# rider 3 and bike 9\n0 0 plug\n")
set(t 120)
foreach(button cross start cross cross down down cross cross right right cross
        right right right right right right right right cross)
  math(EXPR up "${t} + 10")
  string(APPEND script "${t} 0 press ${button}\n${up} 0 release ${button}\n")
  math(EXPR t "${t} + 30")
endforeach()
file(WRITE ${WORKDIR}/pads.txt "${script}")

execute_process(COMMAND ${QMRACE} --headless --data ${DATA} --pads pads.txt --frames ${FRAMES}
                        --results results.txt --print-log print.txt --screenshot race.png --tag-map race.map
                        --screenshot-at ${RIDER_PICTURE} rider.png --screenshot-at ${BIKE_PICTURE} bike.png
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace: status ${status}\n${out}\n${err}")
endif()

# The pictures were taken on the screens meant, with rider 3 and bike 9 on show.
file(READ ${WORKDIR}/print.txt log)
function(expect_on_show picture title name)
  string(REGEX MATCHALL "(^|\n)${picture}\t[^\n]*" lines "${log}")
  foreach(text "${title}" "${name}")
    if(NOT lines MATCHES "\t${text}(;|$)")
      message(FATAL_ERROR "picture ${picture} does not show '${text}' (the script's timing moved?):\n${lines}")
    endif()
  endforeach()
endfunction()
expect_on_show(${RIDER_PICTURE} "PLAYER 1  -  RIDER" "REX CANTRELL")
expect_on_show(${BIKE_PICTURE} "PLAYER 1  -  BIKE" "400 CC  BIKE 9")

# The race: on o01, racer 0 is rider 3 (the game's rider 2), and the player's own rider and bike
# took the high-detail files of rider 3 and bike 9.
foreach(line "Frontend done, sending WorldFile o01.bin" "filename COMMON\\hiRidr03.bin\n"
        "filename COMMON\\hiBike09.bin\n")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the console lacks '${line}':\n${out}")
  endif()
endforeach()
file(READ ${WORKDIR}/results.txt results)
if(NOT results MATCHES "^race\nworld\to01.bin\n" OR NOT results MATCHES "\nracer\t[0-9]\t0\tRex Cantrell\t")
  message(FATAL_ERROR "racer 0 on o01 is not rider 3 (Rex Cantrell):\n${results}")
endif()

# Player 0's rider and bike in the race's last picture, against the figure's body and the bike's
# tank in the menus' pictures.
execute_process(COMMAND ${CHECK} race.png race.map rider.png ${RIDER_AT} bike.png ${BIKE_AT}
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the race's rider and bike against the menus' pictures:\n${out}${err}")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
