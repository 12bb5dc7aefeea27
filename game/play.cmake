cmake_minimum_required(VERSION 3.25)
# What the play target runs. With a display, qmrace in its window, where the
# player races until the window is closed; without one (a server, a container,
# ssh), one race that rides itself headless (--autoplay: from the start screen
# through the menus to a 60 s time race, all on a built-in pad script) and
# saves its last picture, so there is something to look at.
if(NOT "$ENV{DISPLAY}$ENV{WAYLAND_DISPLAY}" STREQUAL "")
  execute_process(COMMAND ${QMRACE} RESULT_VARIABLE status)
else()
  message("No display: qmrace rides one 60 s race by itself headless and saves the last picture.")
  # PLAY_ARGS: more options (a test's --world for the command line's race in place of the menus).
  execute_process(COMMAND ${QMRACE} --headless --races 1 --autoplay --screenshot ${PICTURE} ${PLAY_ARGS}
                  RESULT_VARIABLE status)
  if(status EQUAL 0)
    message("The last picture: ${PICTURE}")
  endif()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace ended with status ${status}")
endif()
