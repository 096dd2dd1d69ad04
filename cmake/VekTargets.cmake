# vek_add_library(<name> [DEPS ...] [PRIVATE_DEPS ...])
#   A component in the current directory: include/ is its public header root,
#   src/*.cpp its sources. Creates the static library vek_<name> (alias vek::<name>).
# vek_add_testing(<name> [DEPS ...])
#   The test support that other components test against: testing/include/ is
#   its public header root, testing/src/*.cpp its sources (none: header only).
#   Creates vek_<name>_testing (alias vek::<name>_testing), linking vek_<name>;
#   built only for the tests and benchmarks that link it.
# vek_add_test(<name> [DEPS ...])
#   tests/*.cpp of the current component into vek_<name>_tests, registered with
#   ctest test by test and labelled with the component name.
# vek_add_check(<name> [DEPS ...])
#   A test executable above the components: the *.cpp of the current
#   directory (tests/<name>/) into vek_<name>_tests, linking only what DEPS
#   names, registered and labelled like a component's tests.

# -Wrestrict gives false positives in g++ 12's inlined std::string code at -O3
# (string concatenation with a literal), so it stays off.
set(VEK_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers -Wno-restrict)

function(vek_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(vek_${name} STATIC ${sources})
  add_library(vek::${name} ALIAS vek_${name})
  target_include_directories(vek_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                         PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(vek_${name} PRIVATE ${VEK_WARNINGS})
  target_link_libraries(vek_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

function(vek_add_testing name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testing/src/*.cpp)
  if(sources)
    add_library(vek_${name}_testing STATIC EXCLUDE_FROM_ALL ${sources})
    target_compile_options(vek_${name}_testing PRIVATE ${VEK_WARNINGS})
    set(scope PUBLIC)
  else()
    add_library(vek_${name}_testing INTERFACE)
    set(scope INTERFACE)
  endif()
  add_library(vek::${name}_testing ALIAS vek_${name}_testing)
  target_include_directories(vek_${name}_testing ${scope} ${CMAKE_CURRENT_SOURCE_DIR}/testing/include)
  target_link_libraries(vek_${name}_testing ${scope} vek_${name} ${ARG_DEPS})
endfunction()

function(vek_add_test name)
  if(NOT VEK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  vek_test_executable(${name} "${sources}" vek_${name} ${ARG_DEPS})
endfunction()

function(vek_add_check name)
  if(NOT VEK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  vek_test_executable(${name} "${sources}" ${ARG_DEPS})
endfunction()

# The test executable vek_<name>_tests of `sources`, linking the libraries
# after them, with the paths the tests read and ctest registration.
function(vek_test_executable name sources)
  add_executable(vek_${name}_tests ${sources})
  target_compile_options(vek_${name}_tests PRIVATE ${VEK_WARNINGS})
  target_link_libraries(vek_${name}_tests PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(vek_${name}_tests PRIVATE
    VEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VEK_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus"
    VEK_REPRO_DIR="${PROJECT_SOURCE_DIR}/../shared/repro")
  gtest_discover_tests(vek_${name}_tests DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS ${name} TIMEOUT 600)
endfunction()
