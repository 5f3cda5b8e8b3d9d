# The station's folder of a build holds the executable and what the station reads at run time, and
# nothing the build makes besides. The station matches the names of its folder without regard to case
# (a folder is taken by its exact name first, else by any spelling), so an object folder standing
# there (app/desktop's binary folder beside a station that wants DeskTop/) would become the folder it
# writes its desktop copies and its lock into, and empties at exit.
#
#   cmake -DSTATION=<folder of the executable> -DEXE=<its file name> -DRESOURCES=<source resources/>
#         -P StationFolder.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var STATION EXE RESOURCES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "StationFolder.cmake: ${var} is not set")
  endif()
endforeach()

# The folders the station makes in its own folder while it runs.
set(made_at_run_time DeskTop Cache Export)

file(GLOB resources RELATIVE ${RESOURCES} LIST_DIRECTORIES true ${RESOURCES}/*)
file(GLOB entries RELATIVE ${STATION} LIST_DIRECTORIES true ${STATION}/* ${STATION}/.*)
list(REMOVE_ITEM entries . ..)

set(faults "")
foreach(name ${EXE} ${resources})
  if(NOT name IN_LIST entries)
    list(APPEND faults "${name} is missing")
  endif()
endforeach()

set(station_names ${resources} ${made_at_run_time})
foreach(entry ${entries})
  set(path ${STATION}/${entry})
  # What CMake, the generator and the compiler leave in a binary folder.
  if(entry MATCHES "^(CMakeFiles|CMakeCache\\.txt|cmake_install\\.cmake|CTestTestfile\\.cmake|Makefile|build\\.ninja|\\.ninja_.*)$"
     OR entry MATCHES "_autogen$" OR entry MATCHES "\\.(o|a|obj)$")
    list(APPEND faults "${entry} is made by the build")
  elseif(IS_DIRECTORY ${path} AND (EXISTS ${path}/CMakeFiles OR EXISTS ${path}/cmake_install.cmake))
    list(APPEND faults "${entry}/ is a binary folder of the build")
  endif()
  # A name the station would take for one of its own under another spelling.
  string(TOLOWER "${entry}" lower)
  foreach(own ${station_names})
    string(TOLOWER "${own}" own_lower)
    if(lower STREQUAL own_lower AND NOT entry STREQUAL own)
      list(APPEND faults "${entry} would be taken for the station's ${own}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The station's folder ${STATION} holds more than the station:\n  ${text}")
endif()
list(JOIN entries " " text)
message(STATUS "The station's folder ${STATION} holds: ${text}")
