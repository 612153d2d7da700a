# ql_test(<name> LABEL <area> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>]
#         [WHOLE] [TIMEOUT <seconds>])
#
# Builds one GoogleTest program and registers its cases with CTest under the
# area label. WHOLE registers the program as a single test, for suites that
# share one costly fixture (an X server) across their cases.
#
# Every test runs offscreen and apart from the machine's own desktop: no display, session bus
# or accessibility bus, print system or environment settings of the programs reach it. A test
# that needs one starts its own (an Xvfb, a bus, a print server) and sets it itself, or in ENV.
set(QL_TEST_APART
  DISPLAY=unset: WAYLAND_DISPLAY=unset: DBUS_SESSION_BUS_ADDRESS=unset: AT_SPI_BUS_ADDRESS=unset:
  PRINTER=unset: LPDEST=unset: CUPS_SERVER=set:${CMAKE_BINARY_DIR}/no-print-server
  QUILLOCK_SEED=unset: QUILLOCK_WORDS_KEY=unset: QUILLOCK_BACKUP=unset:)
# In the sanitizer tree the first report ends the test (and the program it started) with a
# failure and its stack.
set(QL_TEST_SANITIZER_ENV)
if(QL_SANITIZE)
  set(QL_TEST_SANITIZER_ENV
    ASAN_OPTIONS=halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0)
endif()

function(ql_test name)
  cmake_parse_arguments(T "WHOLE" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "ql_test(${name}) needs a LABEL")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  set(env QT_QPA_PLATFORM=offscreen QL_SOURCE_DIR=${PROJECT_SOURCE_DIR} ${QL_TEST_SANITIZER_ENV}
          ${T_ENV})
  # What the test's own environment sets stays set.
  set(apart ${QL_TEST_APART})
  foreach(setting ${T_ENV})
    string(REGEX REPLACE "=.*" "" variable "${setting}")
    list(FILTER apart EXCLUDE REGEX "^${variable}=")
  endforeach()
  if(T_WHOLE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${env}"
                         ENVIRONMENT_MODIFICATION "${apart}" TIMEOUT ${T_TIMEOUT})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
    # The discovered tests' properties pass on one element each, so a list (the environment)
    # is set by a script that CTest reads after the list of tests.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
    file(WRITE "${script}" "set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
      "  ENVIRONMENT [==[${env}]==]\n  ENVIRONMENT_MODIFICATION [==[${apart}]==])\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

# ql_bench(<name> SOURCES <files...> [LIBS <targets...>])
function(ql_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
