# Small helpers shared by the subsystem folders.

# kds_library(<name> SOURCES ... [PUBLIC_LINKS ...])
# One library per subsystem folder; the folder's parent is the include root, so code includes
# "model/UunvDta.h", "platform/Bytes.h", ...
function(kds_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LINKS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LINKS})
endfunction()

# kds_test(<name> SOURCES ... LINKS ... [GUI])
# A GoogleTest executable registered with CTest. GUI tests share one main that starts a
# QApplication on the offscreen platform.
function(kds_test name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${name} PRIVATE kds_test_support_gui ${A_LINKS})
  else()
    target_link_libraries(${name} PRIVATE kds_test_support ${A_LINKS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A test program under a real window system (Xvfb with the openbox window manager, which its main,
# tests/ui/X11TestMain.cpp, starts itself), run as one test. It never passes silently: without the
# X11 libraries to build it, the test stands all the same and fails, naming them.
function(kds_x11_test name)
  cmake_parse_arguments(A "" "TEST" "SOURCES;LINKS" ${ARGN})
  find_package(X11)
  if(X11_FOUND AND TARGET X11::Xtst)
    add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/ui/DockX11Support.cpp
      ${PROJECT_SOURCE_DIR}/tests/ui/X11TestMain.cpp)
    target_link_libraries(${name} PRIVATE kds_test_support_gui ${A_LINKS} X11::X11 X11::Xtst)
    add_test(NAME ${A_TEST} COMMAND ${name})
    # Under xcb the system's D-Bus library keeps a buffer to the end: not ours to free.
    set_tests_properties(${A_TEST} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  else()
    add_test(NAME ${A_TEST} COMMAND sh -c
      "echo 'the tests under X11 need the X11 and XTEST libraries (scripts/deps.sh installs them)'; exit 1")
  endif()
endfunction()
