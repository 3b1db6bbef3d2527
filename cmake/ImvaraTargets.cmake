# Helpers that keep every component's CMakeLists.txt short and alike.

set(IMVARA_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)

function(imvara_apply_options target)
  target_compile_options(${target} PRIVATE ${IMVARA_WARNINGS})
  if(IMVARA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # Every target made here gets one of the shared precompiled headers once all targets exist (imvara_finish_targets).
  set_property(GLOBAL APPEND PROPERTY IMVARA_PCH_TARGETS ${target})
endfunction()

if(IMVARA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(IMVARA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(IMVARA_FUZZ)
  # An undefined-behaviour report ends the run, so the fuzzer keeps the input that caused it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The test builds link over a hundred programs against Qt and GoogleTest: mold (else lld) does it in a fraction of
# GNU ld's time. Builds without sanitizers (the release program, the benchmarks, fuzzing) keep the default linker.
if(IMVARA_SANITIZE OR IMVARA_TSAN)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold IMVARA_LINKER_MOLD)
  if(IMVARA_LINKER_MOLD)
    add_link_options(-fuse-ld=mold)
  else()
    check_linker_flag(CXX -fuse-ld=lld IMVARA_LINKER_LLD)
    if(IMVARA_LINKER_LLD)
      add_link_options(-fuse-ld=lld)
    endif()
  endif()
endif()

# imvara_add_library(NAME SOURCES ... [LIBS ...] [PUBLIC_LIBS ...])
# A static library whose include root is the source tree, so headers are included as "devicelink/strings/tstring.h".
function(imvara_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
  imvara_apply_options(${name})
endfunction()

# imvara_add_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [ENVIRONMENT ...] [TIMEOUT seconds])
# One GoogleTest executable registered as one ctest test.
function(imvara_add_test name)
  if(NOT IMVARA_TESTS OR IMVARA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Test files are each a unit of their own: their helpers may share names, and a test's compile is its own code.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  imvara_apply_options(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "unit;${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;IMVARA_SOURCE_DIR=${PROJECT_SOURCE_DIR};${ARG_ENVIRONMENT}")
endfunction()

# imvara_add_fuzz(NAME SOURCE file LIBS ...)
# The target's seeds live in fuzz/corpus/NAME/. In the libFuzzer build the target is a fuzzer; in every other build it
# is linked with a replay main and ctest replays the corpus through it.
function(imvara_add_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
  set(exe fuzz_${name})
  if(IMVARA_FUZZ)
    add_executable(${exe} ${ARG_SOURCE})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  elseif(IMVARA_TESTS)
    add_executable(${exe} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    add_test(NAME fuzz_replay_${name} COMMAND ${exe} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 300 LABELS "fuzz")
  else()
    return()
  endif()
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  imvara_apply_options(${exe})
endfunction()

# imvara_add_bench(NAME SOURCES ... LIBS ...)
# Google Benchmark programs; scripts/bench.sh runs them. They are built with the tests but never run by ctest.
function(imvara_add_bench name)
  if(NOT IMVARA_BENCH OR IMVARA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  # Compiled file by file as they always were, so that their figures compare with earlier runs.
  set_target_properties(bench_${name} PROPERTIES UNITY_BUILD OFF)
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  imvara_apply_options(bench_${name})
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# --- Shared precompiled headers -------------------------------------------------------------------------------------
# Parsing Qt's, GoogleTest's and the standard library's headers is most of a release compile and a good part of a
# test compile. Four headers are precompiled once per build tree (standard library; with Qt; with GoogleTest; with
# both) and each target reuses the one that matches what it links, so the compile flags stay those of the target.
# A target that links Qt is compiled with -fPIC (Qt asks for it), the others not: a header precompiled one way cannot
# be used the other way, which is why Qt and non-Qt targets use different ones. Benchmarks are left as they are.
option(IMVARA_PCH "Share precompiled Qt, GoogleTest and standard headers between targets" ON)

set(IMVARA_PCH_STD
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
  <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread> <unordered_map>
  <utility> <vector>)
set(IMVARA_PCH_QT
  <QString> <QStringList> <QByteArray> <QList> <QHash> <QObject> <QPointer> <QTimer> <QFile> <QDir> <QFileInfo>
  <QTemporaryDir> <QCoreApplication> <QImage> <QPainter> <QFont> <QColor> <QPixmap> <QKeyEvent> <QMouseEvent>
  <QGuiApplication> <QScreen> <QAction> <QApplication> <QWidget> <QDialog> <QPushButton> <QLabel> <QComboBox>
  <QLineEdit> <QCheckBox> <QRadioButton> <QGroupBox> <QPlainTextEdit> <QMdiArea> <QMdiSubWindow> <QMenu>
  <QMessageBox> <QVBoxLayout> <QHBoxLayout> <QGridLayout> <QListWidget> <QTreeWidget> <QScrollArea> <QDockWidget>
  <QSlider> <QTabWidget> <QFileDialog>)
set(IMVARA_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# The libraries whose usage requirements reach TARGET's compile: its own links and, from there on, the interface
# links (a static library's private links, $<LINK_ONLY:...>, bring nothing to the compile).
function(_imvara_compile_deps target out)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  set(seen "")
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(TARGET ${item})
      get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND queue ${next})
      endif()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_imvara_pch_donor name headers)
  set(source ${PROJECT_BINARY_DIR}/pch/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiled only so that the target's precompiled header is built.\n")
  endif()
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  if("Qt6::Core" IN_LIST ARGN)
    # Only Qt Core's macros: a header is used only where every macro it was made with is defined the same way, and
    # every Qt target defines QT_CORE_LIB. Gui's and Widgets' headers need only their folders.
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
      $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
  target_compile_options(${name} PRIVATE ${IMVARA_WARNINGS})
  if(IMVARA_WERROR)
    target_compile_options(${name} PRIVATE -Werror)
  endif()
endfunction()

# Sanitizer builds compile the tests' own code without optimisation: most of a test file's compile is optimising
# assertion macros that run once, while the code under test (the libraries) keeps the build's -O1.
if(IMVARA_SANITIZE OR IMVARA_TSAN)
  set(IMVARA_TEST_CODE_OPTIONS -O0)
else()
  set(IMVARA_TEST_CODE_OPTIONS "")
endif()

# Called once at the end of the top-level CMakeLists.txt, when every target exists: gives test code its options and
# each target the precompiled header that matches what it links.
function(imvara_finish_targets)
  if(IMVARA_FUZZ)
    return()
  endif()
  if(IMVARA_PCH)
    _imvara_pch_donor(imvara_pch_std "${IMVARA_PCH_STD}")
    _imvara_pch_donor(imvara_pch_qt "${IMVARA_PCH_STD};${IMVARA_PCH_QT}" Qt6::Core)
    if(IMVARA_TESTS)
      _imvara_pch_donor(imvara_pch_gtest "${IMVARA_PCH_STD};${IMVARA_PCH_GTEST}" GTest::gtest GTest::gmock)
      _imvara_pch_donor(imvara_pch_qt_gtest "${IMVARA_PCH_STD};${IMVARA_PCH_QT};${IMVARA_PCH_GTEST}"
        Qt6::Core GTest::gtest GTest::gmock)
      # A precompiled header is used only with the optimisation it was made with.
      target_compile_options(imvara_pch_gtest PRIVATE ${IMVARA_TEST_CODE_OPTIONS})
      target_compile_options(imvara_pch_qt_gtest PRIVATE ${IMVARA_TEST_CODE_OPTIONS})
    endif()
  endif()
  get_property(targets GLOBAL PROPERTY IMVARA_PCH_TARGETS)
  list(REMOVE_DUPLICATES targets)
  foreach(target IN LISTS targets)
    get_target_property(output_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(output_dir STREQUAL "${PROJECT_BINARY_DIR}/bench")
      continue()
    endif()
    _imvara_compile_deps(${target} deps)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" AND NOT deps MATCHES "(^|;)Qt6::Widgets" AND NOT (IMVARA_SANITIZE OR IMVARA_TSAN))
      # In an optimised build the code whose speed counts (device link, codecs, parsers, image processing) is
      # compiled file by file: a larger unit changes the compiler's inlining and measurably slowed a parser. Window
      # code, whose time is Qt's, keeps its batches.
      set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    endif()
    if(deps MATCHES "(^|;)GTest::" AND IMVARA_TESTS)
      set(gtest _gtest)
      target_compile_options(${target} PRIVATE ${IMVARA_TEST_CODE_OPTIONS})
    else()
      set(gtest "")
    endif()
    if(NOT IMVARA_PCH)
      continue()
    endif()
    if(deps MATCHES "(^|;)Qt6::")
      target_precompile_headers(${target} REUSE_FROM imvara_pch_qt${gtest})
    elseif(gtest)
      target_precompile_headers(${target} REUSE_FROM imvara_pch${gtest})
    else()
      target_precompile_headers(${target} REUSE_FROM imvara_pch_std)
    endif()
  endforeach()
endfunction()
