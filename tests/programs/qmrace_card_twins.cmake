cmake_minimum_required(VERSION 3.25)
# qmrace --card DIR on a card whose save files each have the temporary twin a
# killed save leaves beside them (CARD_SAVES writes them): (X) on the
# memory-card screen loads the saved careers, never the twins, and the load
# writes nothing. One run per pair of twin sizes (career, trophy); then a new
# card cut while its first record was written opens as a fresh card.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(WRITE ${WORKDIR}/load.txt "0 0 plug\n100 0 press cross\n110 0 release cross\n")

foreach(twins "0;1" "1592;51" "12768;130")
  list(GET twins 0 career_twin)
  list(GET twins 1 trophy_twin)
  set(card ${WORKDIR}/card_${career_twin}_${trophy_twin})
  execute_process(COMMAND ${CARD_SAVES} ${card} ${career_twin} ${trophy_twin} RESULT_VARIABLE status
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "card_saves: status ${status}\n${err}")
  endif()
  set(saves ${card}/BASLUS66666-trlb2001)
  file(SHA256 ${saves}/career.dat career_before)
  file(SHA256 ${saves}/trophy.dat trophy_before)

  execute_process(COMMAND ${QMRACE} --headless --card ${card} --pads load.txt --frames 60 --print-log print.txt
                  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(run "qmrace beside twins of ${career_twin} and ${trophy_twin} bytes")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${run}: status ${status}\n${out}\n${err}")
  endif()
  foreach(line "Successfully read in the CareerFile." "Successfully read in the TrophyFile."
               "Career slot 0 loaded: \"ANNA\"." "Career slot 5 loaded: \"BEN\".")
    string(FIND "${out}" "${line}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${run}: no line '${line}':\n${out}")
    endif()
  endforeach()
  string(REGEX MATCHALL "Career slot [0-9] loaded" loaded "${out}")
  list(LENGTH loaded count)
  if(NOT count EQUAL 2 OR out MATCHES "GHOST")
    message(FATAL_ERROR "${run}: other careers loaded:\n${out}")
  endif()
  file(READ ${WORKDIR}/print.txt shown)
  if(shown MATCHES "Could not|damaged")
    message(FATAL_ERROR "${run}: the load said it failed:\n${shown}")
  endif()
  file(SHA256 ${saves}/career.dat career_after)
  file(SHA256 ${saves}/trophy.dat trophy_after)
  if(NOT career_after STREQUAL career_before OR NOT trophy_after STREQUAL trophy_before)
    message(FATAL_ERROR "${run}: the load changed the save files")
  endif()
endforeach()

# A new card whose first ".card" write was cut off: only that record's twin in the folder. The next
# run makes it the fresh card it was becoming.
file(WRITE ${WORKDIR}/cut/..card.tmp~ "qmcard 1\nform")
execute_process(COMMAND ${QMRACE} --headless --card cut --frames 1
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace on a card cut while it was made: status ${status}\n${err}")
endif()
file(READ ${WORKDIR}/cut/.card meta)
if(NOT meta MATCHES "^qmcard 1\nformatted 1\nidentity [0-9]+\ncapacity 8000\n$" OR EXISTS ${WORKDIR}/cut/..card.tmp~)
  message(FATAL_ERROR "not a fresh card: ${meta}")
endif()

# A card holding saves whose record says "formatted 0" (one bit of .card) is a damaged card: refused
# with status 2 and left as it is, never offered for formatting.
set(card ${WORKDIR}/card_0_1)
file(READ ${card}/.card meta)
string(REPLACE "formatted 1" "formatted 0" meta "${meta}")
file(WRITE ${card}/.card "${meta}")
file(GLOB_RECURSE before LIST_DIRECTORIES true ${card}/*)
file(SHA256 ${card}/BASLUS66666-trlb2001/career.dat career_before)
execute_process(COMMAND ${QMRACE} --headless --card ${card} --frames 1
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err MATCHES "not formatted but the folder holds its files")
  message(FATAL_ERROR "qmrace on a card whose record says unformatted over saves: status ${status}\n${err}")
endif()
file(GLOB_RECURSE after LIST_DIRECTORIES true ${card}/*)
file(SHA256 ${card}/BASLUS66666-trlb2001/career.dat career_after)
file(READ ${card}/.card meta_after)
if(NOT before STREQUAL after OR NOT career_after STREQUAL career_before OR NOT meta_after STREQUAL meta)
  message(FATAL_ERROR "the refused card changed")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
