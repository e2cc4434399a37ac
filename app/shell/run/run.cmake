# The run of jobs and the program's own controls: their portable decisions (job code to
# dialog, path line, drive strip layout, counter cells), tested natively.
add_library(shell_runcore STATIC
  controls/drivelayout.cpp controls/counterfmt.cpp run/runplan.cpp)
target_include_directories(shell_runcore PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(shell_runcore PUBLIC shell_core)

velmora_add_test(shell_run_core_tests
  SOURCES tests/runplan_test.cpp tests/drivelayout_test.cpp
  LIBS shell_runcore testsupport)

velmora_add_fuzzer(runplan_fuzz SOURCES run/fuzz/runplan_fuzz.cpp LIBS shell_runcore
  SEEDS raw ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/prmstore_fuzz/zero.prm
            ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/prmstore_fuzz/short.prm)
