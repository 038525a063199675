# The printing tests that use a real CUPS queue need the queue first: a setup test prepares it
# (starting the scheduler when none runs), and every discovered test of the suite CupsPrinting
# requires that fixture. The tests are discovered when CTest runs, so the fixture is attached
# by a file CTest includes after the discovered list.
add_test(NAME results_cups_queue COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/results/cups-pdf-queue.sh)
set_tests_properties(results_cups_queue PROPERTIES FIXTURES_SETUP cups_queue LABELS results TIMEOUT 120)

set(_results_cups_fixture ${CMAKE_CURRENT_BINARY_DIR}/results_cups_fixture.cmake)
file(WRITE ${_results_cups_fixture} [=[
foreach(_test IN LISTS tests_results_TESTS)
  if(_test MATCHES "^CupsPrinting\\.")
    set_tests_properties(${_test} PROPERTIES FIXTURES_REQUIRED cups_queue RESOURCE_LOCK cups_queue)
  endif()
endforeach()
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_results_cups_fixture})

# The workbook module: the tests reach it as the program does (the build tree's module) and
# also by name, and try modules a program must refuse.
add_library(tirlan-workbook-without-entries MODULE ${CMAKE_CURRENT_SOURCE_DIR}/results/broken-workbook-module.c)
add_library(tirlan-workbook-other-interface MODULE ${CMAKE_CURRENT_SOURCE_DIR}/results/broken-workbook-module.c)
target_compile_definitions(tirlan-workbook-other-interface PRIVATE WITH_ENTRY_POINTS)
set_target_properties(tirlan-workbook-without-entries tirlan-workbook-other-interface PROPERTIES
  PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/broken-modules)
add_dependencies(tests_results tirlan-workbook-without-entries tirlan-workbook-other-interface)
target_compile_definitions(tests_results PRIVATE
  TIRLAN_WORKBOOK_MODULE_FILE="$<TARGET_FILE:tirlan-workbook>"
  TIRLAN_WORKBOOK_WITHOUT_ENTRIES="$<TARGET_FILE:tirlan-workbook-without-entries>"
  TIRLAN_WORKBOOK_OTHER_INTERFACE="$<TARGET_FILE:tirlan-workbook-other-interface>")

# The record hands every row to a worker thread of its own (results/RecordWorker.h): the
# record's tests run under ThreadSanitizer too.
set(threads_tests "^([A-Za-z0-9_]*Threads|RecordTest)\\.")
