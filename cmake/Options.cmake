# Common compile options, applied through the interface target vq_options.
add_library(vq_options INTERFACE)
target_compile_options(vq_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(VQ_WERROR)
  target_compile_options(vq_options INTERFACE -Werror)
endif()
if(VQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# vq_add_test(name SOURCES ... LIBS ... [THREADED]): one GoogleTest executable
# registered with CTest. THREADED tests run threads of their own: they carry
# the CTest label "threads" and the target vq_threaded_tests builds them all,
# which is what the ThreadSanitizer build compiles.
if(VQ_TESTS AND NOT TARGET vq_threaded_tests)
  add_custom_target(vq_threaded_tests)
endif()
function(vq_add_test name)
  if(NOT VQ_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "THREADED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vq_options GTest::gtest GTest::gtest_main)
  set(labels "")
  if(T_THREADED)
    set(labels threads)
    add_dependencies(vq_threaded_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "VQ_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
                                  LABELS "${labels}")
endfunction()
