# GoogleTest/GoogleMock from Debian's sources, built for the target.
enable_testing()
include(GoogleTest)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Copies the fixtures into the prefix; every test that runs under Wine needs it first.
add_test(NAME stage-fixtures
         COMMAND ${CMAKE_COMMAND} -E copy_directory ${FIXTURES_OUT} ${WINE_FIXTURES_DIR})
set_tests_properties(stage-fixtures PROPERTIES FIXTURES_SETUP staged)

# tessary_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LOCK <resource>] [TIMEOUT s])
# A test executable; ctest lists each of its cases and runs it under Wine.
# LOCK names machine-wide state the cases change (installed packages, shared registry
# keys), so that tests changing the same state do not run at the same time.
function(tessary_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;LOCK" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test-support GTest::gmock test-main)
  set(props FIXTURES_REQUIRED staged TIMEOUT ${T_TIMEOUT})
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    TEST_PREFIX "${T_NAME}."
    PROPERTIES ${props})
  add_dependencies(${T_NAME} fixtures)
endfunction()

add_custom_target(fixtures)
