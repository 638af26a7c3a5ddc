# Helpers shared by every folder of the layer list. A folder never drops a
# library or its tests quietly: what is missing stops configure, naming it.

# kv_require_package(<Name> DEB <debian-package>... [ARGS <find_package args>...])
# find_package that stops configure with the Debian packages to install when
# the package is missing. The Debian packages must be listed in
# scripts/install-deps, so that the hint given here is one that works.
macro(kv_require_package _kv_name)
  cmake_parse_arguments(_KV_REQ "" "" "DEB;ARGS" ${ARGN})
  kv_check_install_deps(${_kv_name} ${_KV_REQ_DEB})
  find_package(${_kv_name} ${_KV_REQ_ARGS})
  string(TOUPPER ${_kv_name} _kv_upper)
  if(NOT ${_kv_name}_FOUND AND NOT ${_kv_upper}_FOUND)
    string(REPLACE ";" " " _kv_debs "${_KV_REQ_DEB}")
    message(FATAL_ERROR "${_kv_name} not found (Debian package ${_kv_debs}): run scripts/install-deps")
  endif()
endmacro()

# kv_require_pkgconfig(<prefix> <module> DEB <debian-package>...)
# pkg-config module as the imported target PkgConfig::<prefix>, or a stop
# naming the Debian packages.
macro(kv_require_pkgconfig _kv_prefix _kv_module)
  cmake_parse_arguments(_KV_PKG "" "" "DEB" ${ARGN})
  kv_check_install_deps(${_kv_module} ${_KV_PKG_DEB})
  find_package(PkgConfig)
  if(NOT PKG_CONFIG_FOUND)
    message(FATAL_ERROR "pkg-config not found (Debian package pkg-config): run scripts/install-deps")
  endif()
  pkg_check_modules(${_kv_prefix} QUIET IMPORTED_TARGET GLOBAL ${_kv_module})
  if(NOT ${_kv_prefix}_FOUND)
    string(REPLACE ";" " " _kv_debs "${_KV_PKG_DEB}")
    message(FATAL_ERROR "${_kv_module} not found (Debian package ${_kv_debs}): run scripts/install-deps")
  endif()
endmacro()

function(kv_check_install_deps what)
  if(NOT ARGN)
    message(FATAL_ERROR "${what}: name the Debian package that provides it (DEB ...)")
  endif()
  file(READ ${CMAKE_SOURCE_DIR}/scripts/install-deps deps)
  string(REGEX REPLACE "[ \t\r\n()]+" " " deps " ${deps} ")
  foreach(deb ${ARGN})
    string(FIND "${deps}" " ${deb} " at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what} comes from the Debian package ${deb}, which scripts/install-deps does not install: add it there")
    endif()
  endforeach()
endfunction()

option(KV_UNITY_TESTS "Compile the sources of a test program several to a unit" ON)
option(KV_UNITY_LIBS "Compile the sources of a library several to a unit" ON)
# Every library built on standalone Asio. Asio picks its handler allocator
# from whether a C++ library header came before it: a unit that includes Asio
# first frees with operator delete what another allocated with aligned_alloc.
# One allocator for every unit.
set(KV_ASIO_DEFINITIONS ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_DISABLE_STD_ALIGNED_ALLOC)

set(KV_UNITY_LIBS_BATCH 8 CACHE STRING "Sources per unit of a library (KV_UNITY_LIBS)")

# kv_fast_link(<target>...): programs that only the build and its tests run
# link with mold when configure found it (KV_LINKER_MOLD).
function(kv_fast_link)
  if(KV_LINKER_MOLD)
    set_target_properties(${ARGN} PROPERTIES KV_FAST_LINK ON)
  endif()
endfunction()

# kv_add_tests(<name> SOURCES ... LIBS ... [DEFINITIONS ...] [INCLUDES ...]
#              [DEPENDS ...] [LABELS ...])
# One GoogleTest executable per library; tests are listed at test time so
# that a build does not have to run every test binary. DEFINITIONS, INCLUDES
# and DEPENDS go to the test program, so that callers need no
# if(TARGET <name>) when tests are switched off.
function(kv_add_tests name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;DEFINITIONS;INCLUDES;DEPENDS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "kv_add_tests(${name}): no test sources")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY KV_TEST_PROGRAMS ${name})
  kv_fast_link(${name})
  # A test's own code runs briefly and calls the optimised libraries: at -Og
  # it compiles in a sixth less time than at -O1 (and half that of -O2), and
  # test code is half a clean build.
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${name} PRIVATE -Og)
  endif()
  # Test sources compile sixteen to a unit: the headers, GoogleTest's and the
  # libraries' templates are then compiled once for sixteen sources, in 60 %
  # of the time units of six took. A helper in an anonymous namespace needs
  # a name of its own within its test program; a source that cannot share a
  # unit is listed with SKIP_UNITY_BUILD_INCLUSION. -DKV_UNITY_TESTS=OFF
  # compiles them one by one.
  if(KV_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # A source included into a unit is not the main file, so GCC warns about
    # every test fixture in an anonymous namespace.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    KV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    KV_SOURCE_ROOT="${CMAKE_SOURCE_DIR}"
    KV_BINARY_ROOT="${CMAKE_BINARY_DIR}"
    ${ARG_DEFINITIONS})
  if(ARG_INCLUDES)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  set(props)
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  # Without timings of an earlier run ctest starts the costliest tests first:
  # the tests of KV_TEST_COSTS by their seconds, then the other tests of the
  # programs that drive whole programs (each costs less than any listed).
  if(name IN_LIST KV_LONG_RUNNING_TEST_PROGRAMS)
    list(APPEND props COST 5)
  endif()
  if(props)
    set(props PROPERTIES ${props})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ${props})
  kv_apply_test_costs(${name})
endfunction()

# The seconds the slowest tests took on two cores, "<seconds> <test program>
# <test>" a line: ctest knows a test's cost only from a run before, and a
# fresh build that started a two-minute test last would end with it running
# alone.
set(KV_TEST_COSTS ${CMAKE_SOURCE_DIR}/cmake/test-costs.txt)

# kv_apply_test_costs(<test program>): its tests listed in KV_TEST_COSTS get
# their seconds as COST. Its tests are listed only when ctest runs
# (DISCOVERY_MODE PRE_TEST), so the costs are set by a file ctest includes
# after the list.
function(kv_apply_test_costs name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KV_TEST_COSTS})
  file(STRINGS ${KV_TEST_COSTS} lines REGEX "^[0-9]+ ${name} ")
  if(NOT lines)
    return()
  endif()
  set(text "# The costs of ${name}'s slowest tests, from ${KV_TEST_COSTS}.\n")
  foreach(line ${lines})
    string(REGEX MATCH "^([0-9]+) [^ ]+ (.+)$" parts "${line}")
    string(APPEND text "set_tests_properties([==[${CMAKE_MATCH_2}]==] PROPERTIES COST ${CMAKE_MATCH_1})\n")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_costs.cmake)
  file(WRITE ${file} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# kv_add_bench(<name> SOURCES ... LIBS ... [INCLUDES ...]): built by default,
# never run by ./test. INCLUDES go to the program, so that callers need no
# if(TARGET <name>) when benchmarks are switched off.
function(kv_add_bench name)
  if(NOT KV_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  if(ARG_INCLUDES)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# kv_add_library(<target> PREFIX <prefix> [LIBS ...] [TEST_LIBS ...])
# A library folder as the layout has it: headers under include/<prefix>/,
# sources in src/, tests in tests/ built into <target>_tests once the
# library has any. A library split into rooms (a ROOMS file at its root)
# keeps them in one folder per room under each of the three.
function(kv_add_library target)
  cmake_parse_arguments(ARG "" "PREFIX" "LIBS;TEST_LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT ARG_PREFIX OR NOT IS_DIRECTORY ${dir}/include/${ARG_PREFIX})
    message(FATAL_ERROR "${target}: its headers belong under ${dir}/include/<PREFIX>/")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/src/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "${target}: no sources in ${dir}/src")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${dir}/include PRIVATE ${dir}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(tests)
    kv_add_tests(${target}_tests SOURCES ${tests} LIBS ${target} ${ARG_TEST_LIBS})
    # Tests in a room reach the shared test support at the root of tests/.
    if(EXISTS ${dir}/ROOMS AND TARGET ${target}_tests)
      target_include_directories(${target}_tests PRIVATE ${dir}/tests)
    endif()
  endif()
endfunction()

# Layouts compiled at build time land here, at the top of a resource root
# that the program searches after resources/; nothing in it is committed.
set(KV_GENERATED_RESOURCES_DIR ${CMAKE_BINARY_DIR}/generated-resources)

# kv_compile_layouts(<target> OUTPUT_DIR <dir> SOURCES <Name>.yaml...)
# Compiles each YAML layout with gxbc into <dir>/<Name>.gxbi whenever the
# source or the compiler changes. A layout error stops the build with the
# file, line and column gxbc names.
function(kv_compile_layouts target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES" ${ARGN})
  file(MAKE_DIRECTORY ${ARG_OUTPUT_DIR})
  set(outputs)
  foreach(src ${ARG_SOURCES})
    get_filename_component(name ${src} NAME_WLE)
    set(out ${ARG_OUTPUT_DIR}/${name}.gxbi)
    add_custom_command(OUTPUT ${out}
      COMMAND gxbc ${src} -o ${out}
      DEPENDS gxbc ${src}
      COMMENT "Compiling layout ${name}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  # A layout whose source is gone must not linger in the resource root.
  file(GLOB stale ${ARG_OUTPUT_DIR}/*.gxbi)
  foreach(old ${stale})
    if(NOT old IN_LIST outputs)
      file(REMOVE ${old})
    endif()
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

# kv_add_full_length_test(<test program target> <GoogleTest name> [NAME <name>])
# The same test at full length (KV_FULL_LENGTH=1, testsupport::fullLength),
# as the ctest test "<name>.FullLength" labelled "long": ./test leaves the
# label out (ctest -LE long); `ctest -L long` runs them on demand. NAME
# names the ctest test when the GoogleTest name is a filter (every instance
# of a parameterised test: "*/Suite.Test/*").
function(kv_add_full_length_test target test)
  if(NOT KV_BUILD_TESTS OR NOT TARGET ${target})
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  set(name ${test})
  if(ARG_NAME)
    set(name ${ARG_NAME})
  endif()
  add_test(NAME ${name}.FullLength COMMAND ${target} --gtest_filter=${test})
  set_tests_properties(${name}.FullLength PROPERTIES
    LABELS long
    ENVIRONMENT KV_FULL_LENGTH=1
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# kv_precompile(<target>... [EXTRA <header>...]): the heavy third-party
# headers that most of a target's sources include (Boost.Log, protobuf
# messages, GoogleTest in test programs, and the EXTRA ones) are
# parsed once per target, not once per source file. A target may be named
# more than once; its headers add up. ccache keeps caching those targets
# with the sloppiness that precompiled headers need. A test program that
# compiles its sources sixteen to a unit (KV_UNITY_TESTS) parses the headers a
# few times only: building a precompiled header of its own would cost it more
# (it shares one, kv_share_test_precompiled_header).
function(kv_precompile)
  cmake_parse_arguments(ARG "" "" "EXTRA" ${ARGN})
  get_property(test_programs GLOBAL PROPERTY KV_TEST_PROGRAMS)
  foreach(target ${ARG_UNPARSED_ARGUMENTS})
    if(NOT TARGET ${target})
      continue()
    endif()
    if(KV_UNITY_TESTS AND target IN_LIST test_programs)
      continue()
    endif()
    get_target_property(done ${target} KV_PRECOMPILED)
    set(headers ${ARG_EXTRA})
    if(NOT done)
      list(PREPEND headers <boost/log/trivial.hpp> <boost/log/sources/severity_channel_logger.hpp>
        <google/protobuf/message.h> <chrono> <filesystem> <functional> <map> <memory> <sstream> <string>
        <thread> <vector>)
      if(target MATCHES "_tests$")
        list(PREPEND headers <gtest/gtest.h> <gmock/gmock.h>)
      endif()
      set_target_properties(${target} PROPERTIES KV_PRECOMPILED ON)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    if(CCACHE_PROGRAM)
      set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
        "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
    endif()
  endforeach()
endfunction()

# kv_precompile_tests([MIN_SOURCES <n>]): every test program of
# kv_add_tests that compiles at least n sources (default 3) gets the
# precompiled headers of kv_precompile: GoogleTest alone costs a test source
# more than a second.
function(kv_precompile_tests)
  cmake_parse_arguments(ARG "" "MIN_SOURCES" "" ${ARGN})
  if(NOT ARG_MIN_SOURCES)
    set(ARG_MIN_SOURCES 3)
  endif()
  get_property(targets GLOBAL PROPERTY KV_TEST_PROGRAMS)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count GREATER_EQUAL ARG_MIN_SOURCES)
      kv_precompile(${target})
    endif()
  endforeach()
endfunction()

# kv_share_test_precompiled_header(<library>): the test programs that
# compile their sources sixteen to a unit (KV_UNITY_TESTS) and link <library>
# share one precompiled header of GoogleTest, Boost.Log, protobuf's messages
# and the standard headers: it is built once, in the time those headers take
# in two or three units, and each unit then loads it in a quarter of that.
# GCC takes a precompiled header only when it was made with the same
# optimisation, position-independence and the macros its headers test, so
# the header is made by a library of no code of its own that links <library>
# as the test programs do, with their compile options; a test program
# without <library> keeps parsing the headers itself.
function(kv_share_test_precompiled_header library)
  if(NOT KV_BUILD_TESTS OR NOT KV_UNITY_TESTS)
    return()
  endif()
  set(donor kv_test_precompiled)
  file(WRITE ${CMAKE_BINARY_DIR}/kv_test_precompiled.cpp "// Holds the test programs' shared precompiled header.\n")
  add_library(${donor} OBJECT ${CMAKE_BINARY_DIR}/kv_test_precompiled.cpp)
  target_link_libraries(${donor} PRIVATE ${library} GTest::gtest GTest::gmock Threads::Threads)
  set_target_properties(${donor} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${donor} PRIVATE -fPIE)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${donor} PRIVATE -Og)
  endif()
  target_precompile_headers(${donor} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <boost/log/trivial.hpp>
    <boost/log/sources/severity_channel_logger.hpp> <google/protobuf/message.h> <chrono> <filesystem>
    <functional> <map> <memory> <regex> <sstream> <string> <thread> <vector>)
  set(launcher)
  if(CCACHE_PROGRAM)
    set(launcher
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
    set_target_properties(${donor} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
  endif()
  get_property(programs GLOBAL PROPERTY KV_TEST_PROGRAMS)
  foreach(target ${programs})
    kv_links(${target} ${library} linked)
    if(linked)
      target_precompile_headers(${target} REUSE_FROM ${donor})
      if(launcher)
        set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
      endif()
    endif()
  endforeach()
endfunction()

# kv_links(<target> <library> <out>): whether target links library, directly
# or through the libraries it links.
function(kv_links target library out)
  set(seen)
  set(pending ${target})
  set(found OFF)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL library)
      set(found ON)
      break()
    endif()
    get_target_property(type ${current} TYPE)
    set(deps)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(usage ${current} INTERFACE_LINK_LIBRARIES)
    if(usage)
      list(APPEND deps ${usage})
    endif()
    list(APPEND pending ${deps})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# kv_unity_libraries(): every static library of the build compiles its
# sources KV_UNITY_LIBS_BATCH to a unit. The libraries are over half of a
# clean build and most of a unit's time goes to the headers, so a unit of
# several sources costs little more than one. A helper in an anonymous
# namespace or a static function needs a name of its own within its
# library; a source that cannot share a unit is listed with
# SKIP_UNITY_BUILD_INCLUSION. -DKV_UNITY_LIBS=OFF compiles them one by one.
# The NO_PRECOMPILE libraries drop their precompiled headers (kv_precompile)
# when compiled this way: for a few units, building the header costs more
# than it saves.
function(kv_unity_libraries)
  cmake_parse_arguments(ARG "" "" "NO_PRECOMPILE" ${ARGN})
  if(NOT KV_UNITY_LIBS)
    return()
  endif()
  foreach(target ${ARG_NO_PRECOMPILE})
    set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS "")
  endforeach()
  kv_static_libraries_under(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KV_UNITY_LIBS_BATCH})
    # A source included into a unit is not the main file: GCC would warn
    # about every type from an anonymous namespace used in a member.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endforeach()
endfunction()

# kv_targets_under(<dir> <out>): every target defined in dir and below.
function(kv_targets_under dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kv_targets_under(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(kv_static_libraries_under dir out)
  set(found)
  kv_targets_under(${dir} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(no_unity ${target} KV_NO_UNITY)
    if(type STREQUAL "STATIC_LIBRARY" AND NOT no_unity)
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
