# Checks the #include lines against the layers of the code:
# - no library includes a top folder above its own (platform < engine <
#   physics, ui < game < tools < rigs < tests, bench, fuzz; bench and fuzz
#   never include tests/, fuzz never the rigs);
# - a folder of platform/, engine/, game/ or physics/ includes only folders of
#   its own top folder that rank below it (in physics/, collide and dynamics
#   share a rank and may include each other);
# - within game/, only the program's folder includes the host back end, the
#   pads and the memory card of platform/ directly;
# - the headers under platform/gs/draw (the drawing floor) are the GS's own:
#   nothing outside platform/gs includes them but the GS's tests and the
#   benchmarks;
# - include circles (units, a unit being a file's path without .h/.cpp, that
#   include each other round a loop) stand only where the allow-list
#   tests/layout/include_circles.txt of the tree checked names them: every
#   circle found lies inside one listed circle, and every listed circle is
#   still a circle (a list that outlives its circles misleads the reader).
#
#   cmake -DROOT=<source tree> -P check_layers.cmake
#
# ROOT may be relative to the working folder. A top folder that exists but
# holds no source fails, as does a tree with no source at all: a check that
# read nothing must not say that the layers hold.
# Prints every offending line and fails when there is one.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "ROOT names the source tree to check")
endif()
# Script mode globs relative patterns against nothing useful: anchor ROOT to
# the working folder first.
get_filename_component(ROOT "${ROOT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
if(NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ROOT '${ROOT}' is not a folder")
endif()

# The engine's folders by rank; a folder may include folders of a lower rank
# and its own.
set(engine_rank_base 0)
set(engine_rank_files 1)
set(engine_rank_sound 1)
set(engine_rank_anim 1)
set(engine_rank_frame 2)
set(engine_rank_input 3)
set(engine_rank_text 3)
set(engine_rank_geometry 3)
set(engine_rank_start 4)

# The platform's folders by rank: the host back end under the kernel, the GS
# under the vector units and the DMA controller that feed it, the console's
# graphics libraries over all three.
set(platform_rank_host 0)
set(platform_rank_kernel 1)
set(platform_rank_ordered_lanes 1.5)  # the GS's drawing workers' queue: above the kernel, below the GS
set(platform_rank_cdvd 2)
set(platform_rank_gs 2)
set(platform_rank_iop 3)
set(platform_rank_vu 3)
set(platform_rank_dma 4)
set(platform_rank_pad 4)
set(platform_rank_spu 4)
set(platform_rank_mc 5)
set(platform_rank_libgraph 5)

# The game's folders by rank: the object model at the bottom, the program on top.
set(game_rank_model 0)
set(game_rank_world 1)
set(game_rank_records 2)
set(game_rank_particles 3)
set(game_rank_bike 4)
set(game_rank_ai 5)
set(game_rank_render 5)
set(game_rank_sound 5)
set(game_rank_frontend 6)
set(game_rank_race 7)
set(game_rank_program 8)

# The physics engine's folders: its math at the bottom, collision and
# dynamics one rank (a body owns its primitives and a primitive calls back
# into its body: one library), the vehicle kit on top.
set(physics_rank_math 0)
set(physics_rank_collide 1)
set(physics_rank_dynamics 1)
set(physics_rank_vehicle 2)
set(physics_same_rank_includes TRUE)

# What each top-level folder must never include. The rigs (scenes and worlds
# that tests and benchmarks share) sit above every library and the tools and
# below tests/ and bench/, which alone include them.
set(tops platform engine physics ui game tools rigs tests bench fuzz)
set(forbidden_platform "engine|physics|ui|game|tools|rigs|tests|bench|fuzz")
set(forbidden_engine "physics|ui|game|tools|rigs|tests|bench|fuzz")
set(forbidden_physics "engine|ui|game|tools|rigs|tests|bench|fuzz")
set(forbidden_ui "physics|game|tools|rigs|tests|bench|fuzz")
set(forbidden_game "tools|rigs|tests|bench|fuzz")
set(forbidden_tools "rigs|tests|bench|fuzz")
set(forbidden_rigs "tests|bench|fuzz")
set(forbidden_tests "bench|fuzz")
set(forbidden_bench "tests|fuzz")
set(forbidden_fuzz "tests|bench|rigs")

# unit_of(PATH OUT): a file's unit, its path without .h or .cpp.
macro(unit_of path out)
  string(REGEX REPLACE "\\.(h|cpp)$" "" ${out} "${path}")
endmacro()

# unit_id(UNIT OUT): the unit's number in the include graph, given on first sight.
macro(unit_id unit out)
  string(MAKE_C_IDENTIFIER "${unit}" _key)
  if(NOT DEFINED id_${_key})
    set(id_${_key} ${unit_count})
    set(name_${unit_count} "${unit}")
    set(out_${unit_count} "")
    set(in_${unit_count} "")
    math(EXPR unit_count "${unit_count} + 1")
  endif()
  set(${out} ${id_${_key}})
endmacro()

set(faults "")
set(unit_count 0)
set(files_read 0)
foreach(top ${tops})
  if(NOT IS_DIRECTORY "${ROOT}/${top}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "^tests/layout/fixture")
  if(NOT sources)
    list(APPEND faults "${top}/: the folder holds no source the check can read")
    continue()
  endif()
  foreach(source ${sources})
    math(EXPR files_read "${files_read} + 1")
    file(STRINGS "${ROOT}/${source}" includes REGEX "^#include \"[a-z_]+/")
    unit_of("${source}" source_unit)
    unit_id("${source_unit}" from)
    set(folder "")
    if(top MATCHES "^(engine|platform|game|physics)$")
      string(REGEX MATCH "^${top}/([a-z_0-9]+)/" _ ${source})
      set(folder ${CMAKE_MATCH_1})
      set(prefix ${top}_rank_)
      if(NOT folder)
        list(APPEND faults "${source}: files of ${top}/ sit in its folders")
        continue()
      elseif(NOT DEFINED ${prefix}${folder})
        list(APPEND faults "${source}: ${top} folder '${folder}' has no place in the layers")
        continue()
      endif()
    endif()
    foreach(line ${includes})
      # The top folder, and the folder below it where the file sits in one (rigs/heap_guard.h does not).
      string(REGEX MATCH "^#include \"(([a-z_]+)/(([a-z_0-9]+)/)?[^\"]*)\"" _ "${line}")
      set(included ${CMAKE_MATCH_1})
      set(target_top ${CMAKE_MATCH_2})
      set(target_folder ${CMAKE_MATCH_4})
      if(target_top MATCHES "^(${forbidden_${top}})$")
        list(APPEND faults "${source}: ${line} (${top} sits below ${target_top})")
      elseif(folder AND target_top STREQUAL top AND NOT target_folder STREQUAL folder)
        if(NOT DEFINED ${prefix}${target_folder})
          list(APPEND faults "${source}: ${line} (no ${top} folder '${target_folder}')")
        elseif(${prefix}${target_folder} GREATER ${prefix}${folder}
               OR (${prefix}${target_folder} EQUAL ${prefix}${folder} AND NOT ${top}_same_rank_includes))
          list(APPEND faults "${source}: ${line} (${top}/${folder} may not include ${top}/${target_folder})")
        endif()
      elseif(top STREQUAL "game" AND target_top STREQUAL "platform" AND target_folder MATCHES "^(host|pad|mc)$"
             AND NOT folder STREQUAL "program")
        list(APPEND faults "${source}: ${line} (only game/program reaches platform/${target_folder} directly)")
      endif()
      # The GS's drawing floor (its gs_detail headers) is its own: gs.h is its face.
      # Only the GS's own tests and the benchmarks that time its floors look past it.
      if(included MATCHES "^platform/gs/draw/" AND NOT source MATCHES "^(platform/gs|tests/platform/gs|bench)/")
        list(APPEND faults "${source}: ${line} (platform/gs/draw is internal to platform/gs)")
      endif()
      # The include graph: only files of the tree checked, and no unit into itself.
      if(EXISTS "${ROOT}/${included}")
        unit_of("${included}" target_unit)
        if(NOT target_unit STREQUAL source_unit)
          unit_id("${target_unit}" to)
          list(APPEND out_${from} ${to})
          list(APPEND in_${to} ${from})
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(files_read EQUAL 0)
  message(FATAL_ERROR "no source found under '${ROOT}': nothing was checked")
endif()

# The circles: strongly connected units, found by Kosaraju's two passes, each
# an explicit-stack walk (CMake has no recursion worth the name). Pass one
# orders the units by when their walk along includes finished.
set(finish_order "")
if(unit_count GREATER 0)
  math(EXPR last_unit "${unit_count} - 1")
  foreach(start RANGE ${last_unit})
    if(seen_${start})
      continue()
    endif()
    set(seen_${start} TRUE)
    set(next_${start} 0)
    set(stack ${start})
    list(LENGTH stack depth)
    while(depth GREATER 0)
      list(GET stack -1 v)
      list(LENGTH out_${v} degree)
      if(next_${v} LESS degree)
        list(GET out_${v} ${next_${v}} w)
        math(EXPR next_${v} "${next_${v}} + 1")
        if(NOT seen_${w})
          set(seen_${w} TRUE)
          set(next_${w} 0)
          list(APPEND stack ${w})
        endif()
      else()
        list(POP_BACK stack)
        list(APPEND finish_order ${v})
      endif()
      list(LENGTH stack depth)
    endwhile()
  endforeach()
endif()

# Pass two walks the reversed graph from the last finished unit down: each
# walk is one circle (or one unit alone).
set(circles "")
list(REVERSE finish_order)
foreach(start ${finish_order})
  if(owner_${start})
    continue()
  endif()
  set(owner_${start} TRUE)
  set(stack ${start})
  set(members "")
  # (a unit's number may be 0, which if() reads as false: test the length)
  list(LENGTH stack depth)
  while(depth GREATER 0)
    list(POP_BACK stack v)
    list(APPEND members "${name_${v}}")
    foreach(w ${in_${v}})
      if(NOT owner_${w})
        set(owner_${w} TRUE)
        list(APPEND stack ${w})
      endif()
    endforeach()
    list(LENGTH stack depth)
  endwhile()
  list(LENGTH members size)
  if(size GREATER 1)
    list(SORT members)
    string(REPLACE ";" " " members "${members}")
    list(APPEND circles "${members}")
  endif()
endforeach()

# The allow-list: a line a circle, its units separated by spaces; # begins a
# comment.
set(allowed "")
set(allow_file "${ROOT}/tests/layout/include_circles.txt")
if(EXISTS "${allow_file}")
  file(STRINGS "${allow_file}" allow_lines)
  foreach(line ${allow_lines})
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    string(REGEX REPLACE " +" " " line "${line}")
    if(line)
      list(APPEND allowed "${line}")
    endif()
  endforeach()
endif()

set(allowed_used "")
foreach(circle ${circles})
  string(REPLACE " " ";" circle_units "${circle}")
  list(LENGTH circle_units size)
  set(inside "")
  set(index 0)
  foreach(entry ${allowed})
    string(REPLACE " " ";" entry_units "${entry}")
    set(all_in TRUE)
    foreach(unit ${circle_units})
      if(NOT unit IN_LIST entry_units)
        set(all_in FALSE)
        break()
      endif()
    endforeach()
    if(all_in)
      set(inside ${index})
      break()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  if(inside STREQUAL "")
    list(APPEND faults "an include circle of ${size} units the allow-list does not hold: ${circle}")
  else()
    list(APPEND allowed_used ${inside})
  endif()
endforeach()
set(index 0)
foreach(entry ${allowed})
  if(NOT index IN_LIST allowed_used)
    list(APPEND faults "the allow-list holds a circle that is no longer there: ${entry}")
  endif()
  math(EXPR index "${index} + 1")
endforeach()

if(faults)
  foreach(fault ${faults})
    message(NOTICE "${fault}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} fault(s) against the layers")
endif()
list(LENGTH circles circle_count)
message(STATUS "the layers hold (${files_read} files read, ${circle_count} allowed include circles)")
