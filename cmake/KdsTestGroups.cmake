# Registers the cases of one GoogleTest program with CTest, run as a CMake script when the program is
# linked:
#   cmake -DEXE=<program> -DNAME=<target> -DTIMES=<case times file> -DOUT=<include file> -P KdsTestGroups.cmake
#
# A case is a CTest test of its own when it runs long; the others run together, a group of cases in
# one process for about GROUP_SECONDS, in the order the program lists them. Starting a sanitized
# program costs more than most of its cases, so a group of them runs in a fraction of the time the
# same cases take each in a process of its own. The times of the cases come from the file TIMES
# (lines "<case> <seconds>", made by scripts/case-times.sh); a case it does not name counts as
# DEFAULT_SECONDS. A group's name is the program's with its number and the suites of its cases, so that
# `ctest -R <suite>` finds the groups of a suite.
cmake_minimum_required(VERSION 3.25)
set(ALONE_SECONDS 4)
set(GROUP_SECONDS 8)
set(DEFAULT_SECONDS 0.5)

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${EXE} --gtest_list_tests
  WORKING_DIRECTORY ${DIR}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# The times, each in a variable named after its case.
if(EXISTS ${TIMES})
  file(STRINGS ${TIMES} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) ([0-9.]+)$")
      set("time_${CMAKE_MATCH_1}" ${CMAKE_MATCH_2})
    endif()
  endforeach()
endif()

# Seconds as whole milliseconds, as CMake's arithmetic is of integers.
function(kds_ms out seconds)
  if(seconds MATCHES "^([0-9]+)\\.([0-9]*)$")
    string(SUBSTRING "${CMAKE_MATCH_2}000" 0 3 frac)
    math(EXPR ms "${CMAKE_MATCH_1} * 1000 + ${frac}")
  else()
    math(EXPR ms "${seconds} * 1000")
  endif()
  set(${out} ${ms} PARENT_SCOPE)
endfunction()
kds_ms(alone_ms ${ALONE_SECONDS})
kds_ms(group_ms ${GROUP_SECONDS})
kds_ms(default_ms ${DEFAULT_SECONDS})

# The cases in the program's order: a suite's line ends with a dot, its cases follow indented (a
# parameterised one followed by a comment of its parameter, taken off first: any text may stand
# there). A name holds no character that a list or a filter would take for its own.
string(REGEX REPLACE "  # [^\n]*" "" listing "${listing}")
if(listing MATCHES "[[;:*?]" OR listing MATCHES "]" OR listing MATCHES "\\\\")
  message(FATAL_ERROR "${EXE}: a case's name holds one of [ ] ; : * ? \\, which a list of cases cannot hold")
endif()
string(REPLACE "\n" ";" listing "${listing}")
set(cases "")
set(suite "")
set(listed 0)
foreach(line IN LISTS listing)
  if(line MATCHES "^([^ ]+\\.)$")
    set(suite ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
    list(APPEND cases "${suite}${CMAKE_MATCH_1}")
  endif()
  if(line MATCHES "^  ")
    math(EXPR listed "${listed} + 1")
  endif()
endforeach()
list(LENGTH cases count)
if(NOT count EQUAL listed)
  message(FATAL_ERROR "${EXE}: ${listed} cases listed, ${count} read")
endif()

set(script "")
# A program run by CTest ends with SKIP_CODE where a case skipped and none failed (its main reads
# KDS_SKIP_EXIT_CODE: tests/support/TestChild.h): CTest then tells the test skipped in its summary,
# a group of cases as well as a case alone. A case that failed fails its test, whatever skipped.
set(SKIP_CODE 77)
# add(<test name> <cost ms> <filter>)
macro(kds_add name ms filter)
  math(EXPR cost_s "(${ms} + 999) / 1000")
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${DIR}]==] "
    "ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;KDS_SKIP_EXIT_CODE=${SKIP_CODE}]==] "
    "SKIP_RETURN_CODE ${SKIP_CODE} COST ${cost_s})\n")
endmacro()

set(group "")
set(group_suites "")
set(group_sum 0)
set(group_count 0)
set(groups 0)
macro(kds_close_group)
  if(group_count GREATER 0)
    math(EXPR groups "${groups} + 1")
    list(REMOVE_DUPLICATES group_suites)
    list(JOIN group_suites " " suites)
    kds_add("${NAME}/${groups} ${suites}" ${group_sum} "${group}")
    set(group "")
    set(group_suites "")
    set(group_sum 0)
    set(group_count 0)
  endif()
endmacro()

foreach(case IN LISTS cases)
  if(DEFINED "time_${case}")
    kds_ms(ms "${time_${case}}")
  else()
    set(ms ${default_ms})
  endif()
  if(ms GREATER_EQUAL alone_ms)
    kds_add("${case}" ${ms} "${case}")
    continue()
  endif()
  math(EXPR sum "${group_sum} + ${ms}")
  if(group_count GREATER 0 AND sum GREATER group_ms)
    kds_close_group()
    set(sum ${ms})
  endif()
  string(REGEX REPLACE "\\.[^.]*$" "" case_suite "${case}")
  list(APPEND group_suites "${case_suite}")
  if(group_count EQUAL 0)
    set(group "${case}")
  else()
    string(APPEND group ":${case}")
  endif()
  set(group_sum ${sum})
  math(EXPR group_count "${group_count} + 1")
endforeach()
kds_close_group()

file(WRITE ${OUT}.new "${script}")
file(RENAME ${OUT}.new ${OUT})
