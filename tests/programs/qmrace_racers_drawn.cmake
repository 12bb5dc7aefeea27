cmake_minimum_required(VERSION 3.25)
# The racers in the race's pictures, read from qmrace's tag map (tag_map_check
# says what it checks):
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
  execute_process(COMMAND ${CHECK} ${WORKDIR}/${name}.map ${players} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${name} picture's tag map:\n${err}")
  endif()
endfunction()

run_qmrace(play --races 1 --autoplay --frames 300)
check_map(play 1)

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
