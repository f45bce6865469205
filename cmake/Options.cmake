# Common compile options, applied through the interface target vq_options.

# Compiles go through ccache when it is installed. Paths below the source tree
# are hashed relative to it and the working folder is left out of the hash, so
# a clean clone in another folder (CI, a work tree) reuses the objects of an
# earlier build on the same machine. The sloppiness lets it cache the compiles
# that use the tests' precompiled header (below): the header is hashed whole,
# its time stamps and the compiler's own macros need not be; it is hashed
# through the checksum written beside it (CCACHE_PCH_EXTSUM), as hashing the
# 100 MB header took most of every cached test compile.
find_program(VQ_CCACHE ccache)
if(VQ_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(launcher env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_PCH_EXTSUM=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${VQ_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
# lld links the large sanitized test programs in half the time of the default
# linker; without it the default one is used.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VQ_HAVE_LLD)
if(VQ_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# Every tree compiles its sources in batches of eight per compile: a
# source's own code is a small part of what the compiler reads for it, so a
# batch costs about a third of its sources compiled alone. Test programs
# batch their own sources too.
option(VQ_UNITY "Compile sources in batches" ON)
if(VQ_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()
# vq_compile_alone(source ...): sources of the current folder kept out of the
# batches, because a file-local name of theirs is also one of a neighbour's
# in the same batch, or a type of theirs without linkage would reach a class
# of a header once the batch includes them.
function(vq_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
add_library(vq_options INTERFACE)
target_compile_options(vq_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(VQ_WERROR)
  target_compile_options(vq_options INTERFACE -Werror)
endif()
if((VQ_SANITIZE AND VQ_TSAN) OR (VQ_TSAN AND VQ_FUZZ))
  message(FATAL_ERROR "ThreadSanitizer builds its own tree: VQ_TSAN goes without VQ_SANITIZE and VQ_FUZZ")
endif()
# The sanitized trees keep line tables only: enough for every report's stack
# (nothing is inlined without optimisation), and a fifth off every compile.
if(VQ_SANITIZE OR VQ_TSAN OR VQ_FUZZ)
  add_compile_options(-g1)
endif()
if(VQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # These trees are for tests, which CTest starts once per test: their
  # programs link at a fixed address, as a sanitized test program of 200 MB
  # linked position-independent spends a third of a second of every start
  # applying two million relocations.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  # Every program carries the runtime defaults it needs (cmake/asan_defaults.cpp).
  target_sources(vq_options INTERFACE
                 $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${PROJECT_SOURCE_DIR}/cmake/asan_defaults.cpp>)
endif()
if(VQ_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Fuzzing instruments everything the targets link; the fuzzer's own main is
# linked into the targets alone (tools/fuzz).
if(VQ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VQ_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# vq_add_test(name SOURCES ... LIBS ... [LABELS ...] [THREADED] [SERIAL]
# [PER_CASE]): one GoogleTest executable registered with CTest as one test
# that runs all its cases in one process: a test process's start and its leak
# check at the end cost about half a second, more than most cases. PER_CASE
# programs, whose cases cannot share a process, register each case as a test
# of its own; -DVQ_TEST_PER_CASE=ON registers every program's cases so (ctest -R
# picks cases, each in a process of its own). LABELS are CTest labels for
# running a group alone (ctest -L office). THREADED tests run threads of their
# own: they also carry the label "threads" and the target vq_threaded_tests
# builds them all but the browser's, which is what the ThreadSanitizer build
# compiles. SERIAL tests change the machine others look at (they attach
# devices) and run alone.
option(VQ_TEST_PER_CASE "Register every test case with CTest, each run in a process of its own" OFF)
if(VQ_TESTS AND NOT TARGET vq_threaded_tests)
  add_custom_target(vq_threaded_tests)
endif()
# UndefinedBehaviorSanitizer checks the code under test; a test's own sources,
# mostly assertion macros, compile without its checks, which cost them a
# third of their compile and find nothing there. AddressSanitizer stays.
function(vq_test_sanitizers target)
  if(VQ_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()
# Every test file parses GoogleTest and a dozen standard headers: they are
# precompiled once per build tree and every test program reuses them, which
# takes about a quarter off a test file's compile.
option(VQ_TEST_PCH "Precompile the headers every test includes" ON)
function(vq_use_test_pch target)
  if(NOT VQ_TEST_PCH)
    return()
  endif()
  # The header is used only where the macros are as they were when it was
  # made: every test compiles with the thread flag, which the libraries found
  # through pkg-config hand to many of them anyway.
  target_compile_options(${target} PRIVATE -pthread)
  if(NOT TARGET vq_test_pch)
    # A program like the tests, so the header is compiled with their options.
    add_executable(vq_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/testing/test_pch.cpp)
    set_target_properties(vq_test_pch PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(vq_test_pch PRIVATE vq_options GTest::gtest GTest::gtest_main)
    target_compile_options(vq_test_pch PRIVATE -pthread)
    vq_test_sanitizers(vq_test_pch)
    # The header's checksum, for the compiler cache, written before any test
    # compiles with it (they wait for this program).
    get_target_property(pch_dir vq_test_pch BINARY_DIR)
    set(gch ${pch_dir}/CMakeFiles/vq_test_pch.dir/cmake_pch.hxx.gch)
    add_custom_command(TARGET vq_test_pch POST_BUILD
                       COMMAND sh -c "if [ -f '${gch}' ]; then sha256sum '${gch}' | cut -d' ' -f1 >'${gch}.sum'; fi"
                       VERBATIM)
    target_precompile_headers(vq_test_pch PRIVATE
      <gtest/gtest.h> <algorithm> <atomic> <chrono> <filesystem> <fstream> <functional> <map>
      <memory> <mutex> <optional> <set> <string> <thread> <vector>)
  endif()
  target_precompile_headers(${target} REUSE_FROM vq_test_pch)
  # Production sources every program carries stay as clang-tidy reads them.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/asan_defaults.cpp TARGET_DIRECTORY ${target}
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

function(vq_add_test name)
  if(NOT VQ_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "THREADED;SERIAL;PER_CASE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # A program of one source gains nothing from a batch.
  list(LENGTH T_SOURCES source_count)
  if(source_count LESS 2)
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vq_options GTest::gtest GTest::gtest_main)
  vq_test_sanitizers(${name})
  vq_use_test_pch(${name})
  set(labels ${T_LABELS})
  if(T_THREADED)
    list(APPEND labels threads)
    # ThreadSanitizer cannot see the browser engine's own threads and locks:
    # its tree leaves the browser tests (and the engine) out.
    if(NOT "browser" IN_LIST T_LABELS)
      add_dependencies(vq_threaded_tests ${name})
    endif()
  endif()
  # No recovery in a test keeps a reserve free on the machine's own disk
  # (those that test the reserve set it themselves).
  set(environment "VQ_SOURCE_DIR=${CMAKE_SOURCE_DIR};VQ_DESTINATION_RESERVE=0")
  if(NOT VQ_TEST_PER_CASE AND NOT T_PER_CASE)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    if(labels)
      set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    endif()
    if(T_SERIAL)
      set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # The properties go on from a file CTest reads after the discovered tests:
  # a list handed through the discovery would reach them split.
  set(property_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  set(properties "if(${name}_TESTS)\n")
  string(APPEND properties "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\")\n")
  if(labels)
    string(APPEND properties "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n")
  endif()
  if(T_SERIAL)
    string(APPEND properties "  set_tests_properties(\${${name}_TESTS} PROPERTIES RUN_SERIAL TRUE)\n")
  endif()
  string(APPEND properties "endif()\n")
  file(WRITE ${property_file} "${properties}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${property_file})
endfunction()
