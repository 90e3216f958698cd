# Project helpers: one static library per area, tests registered in one place.

include(GoogleTest)

# nlohmann/json.hpp defines two string literals ("..."_json, "..."_json_pointer) whose
# inline bodies use nlohmann::json, the std::map flavour this code never uses, so every
# translation unit instantiated that type's parser at its end: about half a second of
# every compiler run (a precompiled header keeps no instantiations). The build reads a
# copy of the header without the literals, written at configure time when it differs;
# a header that does not hold them as expected is read as installed.
function(_kestrio_json_header_without_literals)
  get_target_property(_dirs nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
  find_file(KESTRIO_NLOHMANN_JSON_HPP nlohmann/json.hpp PATHS ${_dirs} NO_DEFAULT_PATH)
  if(NOT KESTRIO_NLOHMANN_JSON_HPP)
    return()
  endif()
  file(READ "${KESTRIO_NLOHMANN_JSON_HPP}" _text)
  set(_begin "inline namespace literals\n{\ninline namespace json_literals\n{\n")
  set(_end "}  // namespace json_literals\n}  // namespace literals\n")
  set(_using_json "    using nlohmann::literals::json_literals::operator \"\" _json;")
  set(_using_pointer "    using nlohmann::literals::json_literals::operator \"\" _json_pointer;")
  string(FIND "${_text}" "${_begin}" _b)
  string(FIND "${_text}" "${_end}" _e)
  string(FIND "${_text}" "${_using_json}" _u1)
  string(FIND "${_text}" "${_using_pointer}" _u2)
  if(_b LESS 0 OR _e LESS _b OR _u1 LESS 0 OR _u2 LESS 0)
    message(STATUS "nlohmann/json.hpp: its string literals are not where expected; reading it as installed")
    return()
  endif()
  string(LENGTH "${_end}" _end_length)
  math(EXPR _after "${_e} + ${_end_length}")
  string(SUBSTRING "${_text}" 0 ${_b} _head)
  string(SUBSTRING "${_text}" ${_after} -1 _tail)
  string(REPLACE "${_using_json}" "" _tail "${_tail}")
  string(REPLACE "${_using_pointer}" "" _tail "${_tail}")
  set(_dir "${PROJECT_BINARY_DIR}/json-header")
  set(_copy "${_dir}/nlohmann/json.hpp")
  set(_new "// Written by cmake/Kestrio.cmake: ${KESTRIO_NLOHMANN_JSON_HPP} without its string literals.\n${_head}${_tail}")
  set(_old "")
  if(EXISTS "${_copy}")
    file(READ "${_copy}" _old)
  endif()
  if(NOT _old STREQUAL _new)
    file(WRITE "${_copy}" "${_new}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KESTRIO_NLOHMANN_JSON_HPP}")
  # Before every other folder, as a system header like the installed one; the rest of
  # the library's headers are still read where they are installed.
  include_directories(BEFORE SYSTEM "${_dir}")
endfunction()
_kestrio_json_header_without_literals()

# Precompiled headers: Qt and JSON, the two that every file pulls in. The JSON alias
# header is in it so every file sees its members declared extern the same way.
set(KESTRIO_PCH_HEADERS <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QVariant>
    <nlohmann/json.hpp> <kestrio/json.h> <string> <vector> <map> <memory> <functional> <optional>)
# Screens add the widgets, timers and coroutine tasks that most of them include, and
# tests GoogleTest: each of these was read again by every unit that uses it (a widget
# header alone costs a unit about a third of a second, GoogleTest half a second).
set(KESTRIO_PCH_UI_HEADERS <QtCore/QPointer> <QtCore/QTimer> <QtCore/QDateTime>
    <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QPushButton> <QtWidgets/QToolButton>
    <QtWidgets/QBoxLayout> <QtWidgets/QGridLayout> <QtWidgets/QLineEdit> <QtWidgets/QScrollArea>
    <QtWidgets/QDialog> <QtWidgets/QFrame> <QtWidgets/QCheckBox> <QtWidgets/QProgressBar>
    <QtGui/QMouseEvent> <QCoro/QCoroTask> <algorithm>)
set(KESTRIO_PCH_TEST_HEADERS <gtest/gtest.h>)

# One header per flavour, shared by every target of that flavour: a per-target copy with
# debug info is ~150 MB, and a hundred of them filled the CI machine's disk. Everything
# is compiled -fPIC (see the top CMakeLists) so one .gch is valid for libraries and
# executables. A flavour's header target links what its headers need, so it is built
# with the same definitions its users get (GoogleTest's GTEST_HAS_PTHREAD among them).
# A unit that loads a bigger header than it needs pays for it (about a tenth of a
# second), so a target gets the widget or test flavour only when it links Qt Widgets or
# GoogleTest, directly or through its libraries.
function(_kestrio_pch_flavour name libs headers)
  add_library(${name} OBJECT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pch_anchor.cpp)
  target_link_libraries(${name} PRIVATE ${libs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/common)
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()
set(_pch_base_libs Qt6::Core nlohmann_json::nlohmann_json)
set(_pch_ui_libs Qt6::Widgets QCoro6::Core)
_kestrio_pch_flavour(kestrio_pch "${_pch_base_libs}" "${KESTRIO_PCH_HEADERS}")
_kestrio_pch_flavour(kestrio_pch_ui "${_pch_base_libs};${_pch_ui_libs}"
                     "${KESTRIO_PCH_HEADERS};${KESTRIO_PCH_UI_HEADERS}")
_kestrio_pch_flavour(kestrio_pch_test "${_pch_base_libs};GTest::gtest"
                     "${KESTRIO_PCH_HEADERS};${KESTRIO_PCH_TEST_HEADERS}")
_kestrio_pch_flavour(kestrio_pch_ui_test "${_pch_base_libs};${_pch_ui_libs};GTest::gtest"
                     "${KESTRIO_PCH_HEADERS};${KESTRIO_PCH_UI_HEADERS};${KESTRIO_PCH_TEST_HEADERS}")

# The flavour is chosen once every target and its libraries are known, at the end of
# the top folder.
function(kestrio_use_pch target)
  set_property(GLOBAL APPEND PROPERTY KESTRIO_PCH_TARGETS ${target})
endfunction()

# What of Qt Widgets ("ui") and GoogleTest ("test") `target` links, through any library;
# remembered per target, since the libraries are shared by hundreds of targets.
function(_kestrio_pch_needs target out)
  get_property(_known GLOBAL PROPERTY _KESTRIO_PCH_NEEDS_${target} SET)
  if(_known)
    get_property(_needs GLOBAL PROPERTY _KESTRIO_PCH_NEEDS_${target})
  else()
    set(_needs "")
    if(target MATCHES "^Qt6?::Widgets$")
      list(APPEND _needs ui)
    elseif(target MATCHES "^GTest::")
      list(APPEND _needs test)
    endif()
    # GoogleTest's own libraries are not walked: they are the answer.
    set(_deps "")
    if(TARGET ${target} AND NOT target MATCHES "^GTest::")
      foreach(_property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(_linked ${target} ${_property})
        if(_linked)
          list(APPEND _deps ${_linked})
        endif()
      endforeach()
    endif()
    # Mark it before walking, so a cycle of static libraries ends.
    set_property(GLOBAL PROPERTY _KESTRIO_PCH_NEEDS_${target} "")
    foreach(_dep IN LISTS _deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _dep "${_dep}")
      if(_dep MATCHES "^\\$<" OR NOT TARGET ${_dep})
        continue()
      endif()
      _kestrio_pch_needs(${_dep} _dep_needs)
      list(APPEND _needs ${_dep_needs})
    endforeach()
    list(REMOVE_DUPLICATES _needs)
    set_property(GLOBAL PROPERTY _KESTRIO_PCH_NEEDS_${target} "${_needs}")
  endif()
  set(${out} "${_needs}" PARENT_SCOPE)
endfunction()

function(_kestrio_choose_pch)
  get_property(_targets GLOBAL PROPERTY KESTRIO_PCH_TARGETS)
  foreach(_target IN LISTS _targets)
    _kestrio_pch_needs(${_target} _needs)
    set(_pch kestrio_pch)
    foreach(_kind ui test)
      if(_kind IN_LIST _needs)
        string(APPEND _pch _${_kind})
      endif()
    endforeach()
    target_precompile_headers(${_target} REUSE_FROM ${_pch})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _kestrio_choose_pch)

# Unity builds: a target's own sources compile in batches, one compiler run per batch,
# so the shared header, Qt, QCoro and GoogleTest are read once per batch instead of
# once per file. The batch files include the sources by their path from the source
# root, never an absolute one, so ccache serves a clone in another folder (CMake's own
# UNITY_BUILD writes absolute paths). The target's moc file goes into the last batch.
# Every source of a target is then one translation unit with the others of its batch:
# file-local names (anonymous namespaces, statics, macros) must be unique in the target.
set(KESTRIO_UNITY_BATCH 8 CACHE STRING "Sources per unity batch; 1 compiles every file alone")
function(kestrio_unity target)
  if(KESTRIO_UNITY_BATCH LESS 2)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY KESTRIO_UNITY ON)
  # At the end of the folder, when every target in it is known: a source in a batch is
  # no longer compiled on its own in this folder, so one that another target compiles
  # on its own stays out of the batches.
  # (A deferred call reads its arguments when it runs: the name is written in now.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _kestrio_unity_batches [[${target}]])")
endfunction()

function(_kestrio_unity_batches target)
  set(_alone "")
  get_directory_property(_targets BUILDSYSTEM_TARGETS)
  foreach(_other IN LISTS _targets)
    get_target_property(_other_unity ${_other} KESTRIO_UNITY)
    get_target_property(_other_type ${_other} TYPE)
    if(_other_unity OR _other_type STREQUAL "INTERFACE_LIBRARY" OR _other_type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(_other_sources ${_other} SOURCES)
    foreach(_src IN LISTS _other_sources)
      get_filename_component(_abs "${_src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      list(APPEND _alone "${_abs}")
    endforeach()
  endforeach()
  get_target_property(_sources ${target} SOURCES)
  set(_units "")
  foreach(_src IN LISTS _sources)
    if(NOT _src MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(_abs "${_src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_source_file_property(_generated "${_src}" GENERATED)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${_abs}" NORMALIZE _in_source)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${_abs}" NORMALIZE _in_build)
    if(_generated OR NOT _in_source OR _in_build OR "${_abs}" IN_LIST _alone)
      continue()
    endif()
    list(APPEND _units "${_abs}")
  endforeach()
  # The moc file only joins a batch of the target's own sources.
  set(_moc "")
  get_target_property(_automoc ${target} AUTOMOC)
  if(_automoc AND _units)
    set(_moc "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp")
  endif()
  list(LENGTH _units _count)
  if(_count LESS 2 AND NOT _moc)
    return()
  endif()
  # Batches of even size, in the order the sources are listed.
  math(EXPR _batches "(${_count} + ${KESTRIO_UNITY_BATCH} - 1) / ${KESTRIO_UNITY_BATCH}")
  set(_index 0)
  foreach(_abs IN LISTS _units)
    math(EXPR _b "${_index} * ${_batches} / ${_count}")
    file(RELATIVE_PATH _rel "${PROJECT_SOURCE_DIR}" "${_abs}")
    string(APPEND _content_${_b} "#include \"${_rel}\"\n")
    math(EXPR _index "${_index} + 1")
  endforeach()
  set_source_files_properties(${_units} ${_moc} PROPERTIES HEADER_FILE_ONLY ON)
  if(_moc)
    math(EXPR _b "${_batches} - 1")
    string(APPEND _content_${_b} "#include \"../${target}_autogen/mocs_compilation.cpp\"\n")
  endif()
  set(_unity_files "")
  math(EXPR _last "${_batches} - 1")
  foreach(_b RANGE ${_last})
    set(_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${_b}.cpp")
    file(CONFIGURE OUTPUT "${_file}" CONTENT "${_content_${_b}}" @ONLY)
    list(APPEND _unity_files "${_file}")
  endforeach()
  set_source_files_properties(${_unity_files} PROPERTIES SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE ${_unity_files})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# Adds every listed folder that has a CMakeLists.txt.
function(kestrio_add_optional_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# kestrio_add_library(name SOURCES ... [LIBS ...] [APP] [NO_UNITY])
# A static library of one area. APP adds it to what app.so links. NO_UNITY compiles
# every source alone.
function(kestrio_add_library name)
  cmake_parse_arguments(ARG "APP;HOST;NO_UNITY" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kestrio_common ${ARG_LIBS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  kestrio_use_pch(${name})
  if(NOT ARG_NO_UNITY)
    kestrio_unity(${name})
  endif()
  if(ARG_APP)
    set_property(GLOBAL APPEND PROPERTY KESTRIO_APP_LIBS ${name})
  endif()
  if(ARG_HOST)
    set_property(GLOBAL APPEND PROPERTY KESTRIO_HOST_LIBS ${name})
  endif()
endfunction()

# kestrio_add_test(name SOURCES ... [LIBS ...] [GUI] [LABELS ...] [TIMEOUT s] [NO_UNITY])
# GUI tests run with a QApplication (offscreen); the others with GoogleTest's own main.
function(kestrio_add_test name)
  cmake_parse_arguments(ARG "GUI;QTEST;NO_UNITY" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kestrio_use_pch(${name})
  if(NOT ARG_NO_UNITY)
    kestrio_unity(${name})
  endif()
  if(ARG_QTEST)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test kestrio_common)
    add_test(NAME ${name} COMMAND ${name})
    set(_tests ${name})
  else()
    if(ARG_GUI)
      target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestrio_gui_test_main GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestrio_test_main GTest::gtest GTest::gmock)
    endif()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KESTRIO_SOURCE_DIR=${PROJECT_SOURCE_DIR};KESTRIO_BINARY_DIR=${PROJECT_BINARY_DIR}"
    LABELS "${ARG_LABELS}")
endfunction()

# `target` run again as the test `name` (with `args`) against a split deployment: the
# harness's gateway stands in for a hosted project (its functions off) and a
# `kestrio-backend functions` over the same database answers the functions.
function(kestrio_add_split_functions_test name target)
  add_test(NAME ${name} COMMAND ${target} ${ARGN})
  get_test_property(${target} TIMEOUT _timeout)
  get_test_property(${target} LABELS _labels)
  get_test_property(${target} ENVIRONMENT _env)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${_timeout} LABELS "${_labels}"
    ENVIRONMENT "${_env};KESTRIO_TEST_SPLIT_FUNCTIONS=1")
endfunction()

