cmake_minimum_required(VERSION 3.25)
# qmrace --tag-map: the race's pre-start pictures on i04 (a race setting, so no
# menus), 240 of them, twice with the same options: the screenshots, the tag
# maps and the GS captures (everything the GS was given, from which qmgs
# replays the draw log) are byte for byte the same;
# the map has its header, and every pixel of its top row was last written by
# the sky or the arena (the first two view objects, tags 1 and 2).
# A capture of 240 pictures takes about 1.8 GB: each is hashed as soon as its
# run ends and removed, and the hashes compared.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
foreach(run a b)
  execute_process(COMMAND ${QMRACE} --headless --data ${DATA} --world i04.bin --frames 240 --screenshot ${WORKDIR}/${run}.png
                          --tag-map ${WORKDIR}/${run}.map --gs-capture ${WORKDIR}/${run}.cap
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    file(REMOVE ${WORKDIR}/${run}.cap)
    message(FATAL_ERROR "qmrace --tag-map failed (${status}):\n${out}\n${err}")
  endif()
  file(SHA256 ${WORKDIR}/${run}.cap cap_${run})
  file(REMOVE ${WORKDIR}/${run}.cap)
endforeach()
foreach(kind png map)
  file(SHA256 ${WORKDIR}/a.${kind} first)
  file(SHA256 ${WORKDIR}/b.${kind} second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "two runs gave different ${kind} files")
  endif()
endforeach()
if(NOT cap_a STREQUAL cap_b)
  message(FATAL_ERROR "two runs gave different GS captures")
endif()
file(SIZE ${WORKDIR}/a.map size)
if(NOT size EQUAL 2293776)
  message(FATAL_ERROR "the tag map is ${size} bytes, not 16 + 8 x 640 x 448")
endif()
file(READ ${WORKDIR}/a.map header LIMIT 16 HEX)
if(NOT header STREQUAL "514d5441474d415080020000c0010000")
  message(FATAL_ERROR "the tag map's header is ${header}")
endif()
# Row 0: 640 entries of tag and program (u32 each, little-endian).
file(READ ${WORKDIR}/a.map row OFFSET 16 LIMIT 5120 HEX)
foreach(x RANGE 0 639)
  math(EXPR at "${x} * 16")
  string(SUBSTRING "${row}" ${at} 8 tag)
  if(NOT tag STREQUAL "01000000" AND NOT tag STREQUAL "02000000")
    message(FATAL_ERROR "pixel ${x} of the top row was written by tag 0x${tag} (little-endian), not the sky's or the arena's")
  endif()
endforeach()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
