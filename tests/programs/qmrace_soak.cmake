cmake_minimum_required(VERSION 3.25)
# A short soak: qmrace headless in attract mode for RACES demo races, one
# process, with a soak log. With a race setting (--world) the front end is the
# command line's: it idles 30 s for the demo loop before each demo race and
# reads no pad, so start can be pressed every 10 s of the run: in a demo race
# a press ends it, which keeps the run short (tools/soak.sh runs whole demo
# races through the real menus). Expected: status 0; the soak lines
# "SOAK TEST COUNT = 1" ... RACES, each between lines of 65 "*"; one log line
# per race whose engine heap figures (used, free, largest free, used blocks)
# all equal the first line's, and with HOST_STEADY the host's bytes in use too;
# nothing from the sanitizers on stderr.
#
#   cmake -DQMRACE=... -DDATA=... -DWORKDIR=... -DRACES=2 [-DHOST_STEADY=1] -P qmrace_soak.cmake
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
set(pads "0 0 plug\n")
math(EXPR last "${RACES} * 3000")
foreach(blank RANGE 600 ${last} 600)
  math(EXPR up "${blank} + 10")
  string(APPEND pads "${blank} 0 press start\n${up} 0 release start\n")
endforeach()
file(WRITE ${WORKDIR}/pads.txt "${pads}")
execute_process(
  COMMAND ${QMRACE} --headless --data ${DATA} --world i04 --attract --races ${RACES} --pads pads.txt --soak-log soak.log
  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace soak: status ${status}\n${err}")
endif()
if(err MATCHES "(Sanitizer|runtime error)")
  message(FATAL_ERROR "qmrace soak: the sanitizers spoke:\n${err}")
endif()

string(REPEAT "*" 65 stars)
foreach(n RANGE 1 ${RACES})
  string(FIND "${out}" "\n${stars}\nSOAK TEST COUNT = ${n}\n${stars}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no 'SOAK TEST COUNT = ${n}' between star lines")
  endif()
endforeach()
math(EXPR past "${RACES} + 1")
string(FIND "${out}" "SOAK TEST COUNT = ${past}\n" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a soak line past ${RACES}")
endif()

file(STRINGS ${WORKDIR}/soak.log lines)
list(LENGTH lines n)
if(NOT n EQUAL RACES)
  message(FATAL_ERROR "${n} soak log lines for ${RACES} races:\n${lines}")
endif()
set(count 0)
foreach(line IN LISTS lines)
  math(EXPR count "${count} + 1")
  string(REPLACE "\t" ";" f "${line}")
  list(LENGTH f fields)
  if(NOT fields EQUAL 8)
    message(FATAL_ERROR "soak log line ${count} has ${fields} fields: ${line}")
  endif()
  list(GET f 0 soak)
  list(GET f 1 world)
  list(SUBLIST f 2 4 heap)
  list(GET f 6 host)
  if(NOT soak EQUAL count)
    message(FATAL_ERROR "soak log line ${count} counts ${soak}")
  endif()
  if(NOT world MATCHES "^[bio][0-9][0-9]\\.bin$")
    message(FATAL_ERROR "soak log line ${count}: '${world}' is no demo world")
  endif()
  if(count EQUAL 1)
    set(heap1 "${heap}")
    set(host1 "${host}")
  elseif(NOT heap STREQUAL heap1)
    message(FATAL_ERROR "the engine heap moved: line 1 ${heap1}, line ${count} ${heap}")
  elseif(HOST_STEADY AND NOT host STREQUAL host1)
    message(FATAL_ERROR "the host's bytes in use moved: line 1 ${host1}, line ${count} ${host}")
  endif()
  message(STATUS "${line}")
endforeach()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
