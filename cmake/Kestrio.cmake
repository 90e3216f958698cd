# Project helpers: one static library per area, tests registered in one place.

include(GoogleTest)

# Precompiled headers: Qt and JSON, the two that every file pulls in. The JSON alias
# header is in it so every file sees its members declared extern the same way.
set(KESTRIO_PCH_HEADERS <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QVariant>
    <nlohmann/json.hpp> <kestrio/json.h> <string> <vector> <map> <memory> <functional> <optional>)
# One header for every target: a per-target copy with debug info is ~150 MB, and
# a hundred of them filled the CI machine's disk. Everything is compiled -fPIC
# (see the top CMakeLists) so one .gch is valid for libraries and executables.
add_library(kestrio_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
target_link_libraries(kestrio_pch PRIVATE Qt6::Core nlohmann_json::nlohmann_json)
target_include_directories(kestrio_pch PRIVATE ${PROJECT_SOURCE_DIR}/common)
target_precompile_headers(kestrio_pch PRIVATE ${KESTRIO_PCH_HEADERS})
function(kestrio_use_pch target)
  target_precompile_headers(${target} REUSE_FROM kestrio_pch)
endfunction()

# Adds every listed folder that has a CMakeLists.txt.
function(kestrio_add_optional_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# kestrio_add_library(name SOURCES ... [LIBS ...] [APP])
# A static library of one area. APP adds it to what app.so links.
function(kestrio_add_library name)
  cmake_parse_arguments(ARG "APP;HOST" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kestrio_common ${ARG_LIBS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  kestrio_use_pch(${name})
  if(ARG_APP)
    set_property(GLOBAL APPEND PROPERTY KESTRIO_APP_LIBS ${name})
  endif()
  if(ARG_HOST)
    set_property(GLOBAL APPEND PROPERTY KESTRIO_HOST_LIBS ${name})
  endif()
endfunction()

# kestrio_add_test(name SOURCES ... [LIBS ...] [GUI] [LABELS ...] [TIMEOUT s])
# GUI tests run with a QApplication (offscreen); the others with GoogleTest's own main.
function(kestrio_add_test name)
  cmake_parse_arguments(ARG "GUI;QTEST" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kestrio_use_pch(${name})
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
