cmake_minimum_required(VERSION 3.25)
# The race's first sound is the start countdown: qmrace --headless --frames 140
# --wav FILE records silence while the camera sweeps in and the first count
# near blank 285 (about 85 blanks of start-up, then two a picture; the sweep
# hands over near the race's 101st picture).
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
set(wav ${WORKDIR}/countdown.wav)
execute_process(COMMAND ${QMRACE} --headless --data ${DATA} --frames 140 --wav ${wav}
  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace: status ${status}\n${err}")
endif()
execute_process(COMMAND ${CHECK} ${wav} 270 300 RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the countdown is not the first sound near blank 285: ${out}${err}")
endif()
