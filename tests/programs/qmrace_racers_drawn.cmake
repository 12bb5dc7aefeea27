cmake_minimum_required(VERSION 3.25)
# The racers in the race's pictures, read from qmrace's tag map (tag_map_check
# says what it checks):
# - the play target's race headless (game/play.cmake: `--races 1 --autoplay
#   --world i04 --time 60`) up to the picture it saves, PLAY_PICTURE: that
#   picture holds terrain (or the dust over it), the player's bike and rider
#   (each over 500 pixels: drawn over the dust the bike raises, not under it,
#   and over its own shadow) and at least two other racers, and the heads-up
#   display never said the player was off the track or going the wrong way (a
#   rider who crashed off a jump onto the grass shows no track);
# - the play command headless (`--races 1 --autoplay`) for 300 pictures: its
#   last picture holds terrain, the player's bike and the player's rider, each
#   over 500 pixels;
# - `--world o01.bin --players 2` for FRAMES pictures, twice: status 0, the
#   screenshots and tag maps byte-identical; each player's view objects write
#   only their own band (rows 0-223, 224-447), player 0's band holds terrain,
#   player 0's bike and rider, player 1's band player 1's bike.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
function(run_qmrace name)
  execute_process(COMMAND ${QMRACE} --headless --data ${DATA} ${ARGN} --screenshot ${WORKDIR}/${name}.png
                          --tag-map ${WORKDIR}/${name}.map
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qmrace ${ARGN} failed (${status}):\n${out}\n${err}")
  endif()
endfunction()
function(check_map name players)
  execute_process(COMMAND ${CHECK} ${WORKDIR}/${name}.map ${players} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${name} picture's tag map:\n${err}")
  endif()
endfunction()

# The picture on show when picture N starts (--screenshot-at N, as the play target saves it) is the
# last picture of a run of N - 2 pictures.
math(EXPR frames "${PLAY_PICTURE} - 2")
run_qmrace(play --races 1 --autoplay --world i04 --time 60 --frames ${frames} --print-log ${WORKDIR}/play.log)
check_map(play 1 --among 2)
file(STRINGS ${WORKDIR}/play.log astray REGEX "\t(OFF TRACK|WRONG WAY|MISSED CHECKPOINT)$")
if(astray)
  list(GET astray 0 first)
  message(FATAL_ERROR "the player left the track before picture ${PLAY_PICTURE}: ${first}")
endif()
run_qmrace(menus --races 1 --autoplay --frames 300)
check_map(menus 1)

foreach(run a b)
  run_qmrace(${run} --world o01.bin --players 2 --frames ${FRAMES})
endforeach()
foreach(kind png map)
  file(SHA256 ${WORKDIR}/a.${kind} first)
  file(SHA256 ${WORKDIR}/b.${kind} second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "two two-player runs gave different ${kind} files")
  endif()
endforeach()
check_map(a 2)
file(REMOVE_RECURSE ${WORKDIR})
