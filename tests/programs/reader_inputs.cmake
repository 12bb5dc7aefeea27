cmake_minimum_required(VERSION 3.25)
# The readers of qmdump and qmbuild's checks on inputs that are not files they
# can read to an end: a folder, an endless device (a scratch zero node), an
# oversized file and an empty one. Each is refused with one line naming it and
# status 1, before it is read; nothing aborts.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/folder)
file(WRITE ${WORKDIR}/empty "")
execute_process(COMMAND truncate -s 67108865 ${WORKDIR}/huge)
execute_process(COMMAND mknod ${WORKDIR}/zero c 1 5 RESULT_VARIABLE made ERROR_QUIET)

function(expect name program option path stream line)
  execute_process(COMMAND ${program} ${option} ${path} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 60)
  set(text "${name}: status ${status}\nstdout:\n${out}\nstderr:\n${err}")
  if(NOT status EQUAL 1 OR err MATCHES "runtime error|AddressSanitizer")
    message(FATAL_ERROR "status 1 expected:\n${text}")
  endif()
  if(NOT "${${stream}}" MATCHES "^${line}\n$")
    message(FATAL_ERROR "one line '${line}' expected on ${stream}:\n${text}")
  endif()
endfunction()

set(device_cases "")
if(made EQUAL 0)
  set(device_cases zero)
else()
  message(STATUS "mknod is not allowed here: the device cases are skipped")
endif()
foreach(kind folder huge ${device_cases})
  if(kind STREQUAL "folder")
    set(why "it is a folder, not a file")
  elseif(kind STREQUAL "huge")
    set(why "67108865 bytes, more than the 67108864 such a file may hold")
  else()
    set(why "it is a device, not a file")
  endif()
  set(path ${WORKDIR}/${kind})
  expect("qmdump ${kind}" ${QMDUMP} "" ${path} err "qmdump: ${path}: ${why}")
  expect("qmdump --world ${kind}" ${QMDUMP} --world ${path} err "qmdump: ${path}: ${why}")
  expect("qmbuild --check-exp ${kind}" ${QMBUILD} --check-exp ${path} out "${path}: ${why}")
  expect("qmbuild --check-frontend ${kind}" ${QMBUILD} --check-frontend ${path} out "${path}: ${why}")
endforeach()

# An empty screen file is a damaged one: its check says so, on stdout, and nothing reads past it.
execute_process(COMMAND ${QMBUILD} --check-exp ${WORKDIR}/empty RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR err MATCHES "runtime error|AddressSanitizer" OR NOT out MATCHES "empty: offset 0: ")
  message(FATAL_ERROR "--check-exp on an empty file: status ${status}\nstdout:\n${out}\nstderr:\n${err}")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
