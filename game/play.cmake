cmake_minimum_required(VERSION 3.25)
# What the play target runs. With a display, qmrace in its window until it is
# closed; without one (a server, a container, ssh), a short headless run that
# saves its last picture, so there is something to look at.
if(NOT "$ENV{DISPLAY}$ENV{WAYLAND_DISPLAY}" STREQUAL "")
  execute_process(COMMAND ${QMRACE} RESULT_VARIABLE status)
else()
  set(pictures 300)
  message("No display: qmrace runs ${pictures} pictures (10 s of game time) headless and saves the last.")
  execute_process(COMMAND ${QMRACE} --headless --frames ${pictures} --screenshot ${PICTURE} RESULT_VARIABLE status)
  if(status EQUAL 0)
    message("The last picture: ${PICTURE}")
  endif()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace ended with status ${status}")
endif()
