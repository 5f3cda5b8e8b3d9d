# Small helpers shared by the subsystem folders.

# The test configuration builds fast on a small machine (KDS_SHARED, KDS_PCH, KDS_UNITY).
if(KDS_SHARED)
  set(KDS_LIBRARY_TYPE SHARED)
else()
  set(KDS_LIBRARY_TYPE STATIC)
endif()
# Files compiled together in one batch.
set(KDS_UNITY_BATCH 8)

# The header families. Each is compiled once, in a target of its own with the Qt modules (and so the
# flags) of the targets that reuse it: the QtCore libraries, the QtGui ones, the widget ones, and the
# tests without and with widgets.
set(KDS_PCH_CORE
  <algorithm> <array> <cstdint> <cstdlib> <cstring> <functional> <map> <memory> <optional> <set>
  <string> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QList> <QObject> <QString> <QStringList>)
set(KDS_PCH_GUI ${KDS_PCH_CORE} <QColor> <QFont> <QFontMetrics> <QImage> <QPainter> <QPixmap>)
set(KDS_PCH_WIDGETS ${KDS_PCH_GUI}
  <QApplication> <QKeyEvent> <QLabel> <QLineEdit> <QMdiArea> <QMdiSubWindow> <QMenu> <QMouseEvent>
  <QPointer> <QPushButton> <QTimer> <QWidget>)
set(KDS_PCH_TEST ${KDS_PCH_CORE} <QTemporaryDir> <gtest/gtest.h>)
set(KDS_PCH_TEST_GUI ${KDS_PCH_WIDGETS} <QTemporaryDir> <gtest/gtest.h>)

# kds_pch_family(<family> LINKS ...): the target kds_pch_<family> that compiles the family's headers.
function(kds_pch_family family)
  cmake_parse_arguments(A "" "" "LINKS" ${ARGN})
  set(src ${PROJECT_BINARY_DIR}/kds_pch/${family}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The precompiled headers of the ${family} family.\n")
  endif()
  add_library(kds_pch_${family} STATIC ${src})
  target_link_libraries(kds_pch_${family} PRIVATE ${A_LINKS})
  string(TOUPPER ${family} FAMILY)
  target_precompile_headers(kds_pch_${family} PRIVATE ${KDS_PCH_${FAMILY}})
  set_target_properties(kds_pch_${family} PROPERTIES AUTOMOC OFF)
endfunction()

if(KDS_PCH)
  kds_pch_family(core LINKS Qt6::Core)
  kds_pch_family(gui LINKS Qt6::Gui)
  kds_pch_family(widgets LINKS Qt6::Widgets)
endif()

# kds_alone(<file>...): files of the current folder compiled each on its own, outside the batches: their
# file-local names (anonymous namespaces, static functions) are the same as another file's of the
# target, or their headers' macros would reach the files after them.
function(kds_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# kds_precompiled(<target> <family>): the target reuses the family's precompiled headers only; its
# files are compiled each on its own.
function(kds_precompiled target family)
  if(KDS_PCH)
    target_precompile_headers(${target} REUSE_FROM kds_pch_${family})
    # The file moc's output of the target's headers is compiled in: most often an empty one, as the
    # files that declare objects include their own. GCC loads a family's header whole (seconds),
    # parsing that file alone costs a tenth of one; clang reads of its header only what is used.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
endfunction()

# kds_build_fast(<target> <family>): the target reuses the family's precompiled headers and is compiled
# in batches. Files that cannot stand in a batch with others (macros of X11 that leak, names of their
# own that clash) are marked with SKIP_UNITY_BUILD_INCLUSION where they are listed.
function(kds_build_fast target family)
  kds_precompiled(${target} ${family})
  if(KDS_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KDS_UNITY_BATCH})
    # A file of a batch is an included file to the compiler, which then warns of every class whose
    # base or member is of a type in the file's anonymous namespace (a test's fixture): that is
    # sound for a header, not for a file that is compiled once.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# The family of a target from the Qt modules it links.
function(kds_family_of out)
  if("Qt6::Widgets" IN_LIST ARGN)
    set(${out} widgets PARENT_SCOPE)
  elseif("Qt6::Gui" IN_LIST ARGN)
    set(${out} gui PARENT_SCOPE)
  else()
    set(${out} core PARENT_SCOPE)
  endif()
endfunction()

# kds_library(<name> SOURCES ... [PUBLIC_LINKS ...])
# One library per subsystem folder; the folder's parent is the include root, so code includes
# "model/UunvDta.h", "platform/Bytes.h", ...
function(kds_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LINKS" ${ARGN})
  add_library(${name} ${KDS_LIBRARY_TYPE} ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LINKS})
  kds_family_of(family ${A_PUBLIC_LINKS})
  kds_build_fast(${name} ${family})
endfunction()

# kds_test(<name> SOURCES ... LINKS ... [GUI])
# A GoogleTest executable registered with CTest: a long case a CTest test of its own, the others in
# groups of a few seconds, each group one process (cmake/KdsTestGroups.cmake). GUI tests share one
# main that starts a QApplication on the offscreen platform. Each test carries its cost, so that
# CTest starts the costliest first and the cores stay busy to the end of a run.
function(kds_test name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${name} PRIVATE kds_test_support_gui ${A_LINKS})
    kds_build_fast(${name} test_gui)
  else()
    target_link_libraries(${name} PRIVATE kds_test_support ${A_LINKS})
    kds_build_fast(${name} test)
  endif()
  # The cases are listed as the program is linked, beside the rest of the build: listed when CTest
  # starts, the programs would run one after the other while the other cores wait.
  # (Linked again when the times or the grouping change.)
  set(tests ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
  set(times ${PROJECT_SOURCE_DIR}/tests/CaseTimes.txt)
  set(grouping ${PROJECT_SOURCE_DIR}/cmake/KdsTestGroups.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${name}> -DNAME=${name}
      -DDIR=${CMAKE_CURRENT_BINARY_DIR} -DTIMES=${times} -DOUT=${tests} -P ${grouping}
    BYPRODUCTS ${tests}
    VERBATIM)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${times} ${grouping})
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS [==[${tests}]==])\n"
    "  include([==[${tests}]==])\n"
    "else()\n"
    "  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# A test program under a real window system (Xvfb with the openbox window manager, which its main,
# tests/ui/X11TestMain.cpp, starts itself), run as one test. It never passes silently: without the
# X11 libraries to build it, the test stands all the same and fails, naming them.
function(kds_x11_test name)
  cmake_parse_arguments(A "" "TEST" "SOURCES;LINKS" ${ARGN})
  find_package(X11)
  if(X11_FOUND AND TARGET X11::Xtst)
    # The main and the window system's helpers, compiled once for every such program.
    if(NOT TARGET kds_x11_test_support)
      add_library(kds_x11_test_support OBJECT ${PROJECT_SOURCE_DIR}/tests/ui/DockX11Support.cpp
        ${PROJECT_SOURCE_DIR}/tests/ui/X11TestMain.cpp)
      target_link_libraries(kds_x11_test_support PUBLIC kds_test_support_gui X11::X11 X11::Xtst)
      kds_precompiled(kds_x11_test_support test_gui)
    endif()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE kds_x11_test_support kds_test_support_gui ${A_LINKS} X11::X11 X11::Xtst)
    kds_precompiled(${name} test_gui)
    add_test(NAME ${A_TEST} COMMAND ${name})
    # Under xcb the system's D-Bus library keeps a buffer to the end: not ours to free.
    # A case that skips shows as the test skipped (tests/support/TestChild.h).
    set_tests_properties(${A_TEST} PROPERTIES
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;KDS_SKIP_EXIT_CODE=77" SKIP_RETURN_CODE 77)
  else()
    add_test(NAME ${A_TEST} COMMAND sh -c
      "echo 'the tests under X11 need the X11 and XTEST libraries (scripts/deps.sh installs them)'; exit 1")
  endif()
endfunction()
