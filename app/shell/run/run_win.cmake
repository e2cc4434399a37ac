# Windows part of the run and the controls: the progress dialog, its list and counter, the
# page host, the image buttons and arrow, the drive strip, and their bitmaps.
find_program(VELMORA_PIL_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(shell_gen ${PROJECT_BINARY_DIR}/gen/shell)
set(shell_bitmap_files)
foreach(id 15002 15003 15004 15005 15006 15007 15008 15009 15010 15014 15015 15023)
  list(APPEND shell_bitmap_files ${shell_gen}/${id}.bmp)
endforeach()
list(APPEND shell_bitmap_files ${shell_gen}/15000.ico ${shell_gen}/15021.ico)
add_custom_command(OUTPUT ${shell_bitmap_files}
  COMMAND ${VELMORA_PIL_PYTHON} ${PROJECT_SOURCE_DIR}/tools/gen/shell_bitmaps.py ${shell_gen}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen/shell_bitmaps.py VERBATIM)
add_custom_target(shell_bitmaps DEPENDS ${shell_bitmap_files})

target_sources(shell_ui PRIVATE
  controls/imagebtn.cpp controls/pagehost.cpp controls/drivepicker.cpp controls/reccounter.cpp
  run/runjob.cpp run/progressdlg.cpp run/convlistwnd.cpp)
target_link_libraries(shell_ui PUBLIC shell_runcore)

# The launchers' registrar, linked whole (a registrar in a static library would be dropped).
add_library(shell_run OBJECT run/runreg.cpp)
target_link_libraries(shell_run PUBLIC shell_ui)

target_link_libraries(Zelk32 PRIVATE shell_run)
target_include_directories(Zelk32 PRIVATE ${shell_gen})
add_dependencies(Zelk32 shell_bitmaps)
set_source_files_properties(zelk32.rc PROPERTIES OBJECT_DEPENDS "${shell_bitmap_files}")

velmora_add_test(shell_run_tests
  SOURCES tests/ui_test_env.cpp tests/controls_test.cpp tests/progress_test.cpp
          tests/progress_engine_test.cpp tests/run_test.rc
  LIBS shell_run shell_ui guidrive testsupport)
set_target_properties(shell_run_tests PROPERTIES WIN32_EXECUTABLE OFF)
target_include_directories(shell_run_tests PRIVATE ${shell_gen})
add_dependencies(shell_run_tests shell_bitmaps)
set_source_files_properties(tests/run_test.rc PROPERTIES OBJECT_DEPENDS "${shell_bitmap_files}")
set_tests_properties(shell_run_tests PROPERTIES RESOURCE_LOCK "wine_display;windows_zelk32_prm"
                     RUN_SERIAL TRUE)
# Python's csv module reads the export the progress tests made, and PIL their pictures.
set_tests_properties(shell_run_tests PROPERTIES FIXTURES_SETUP shell_run_output)
add_test(NAME shell_run_progress_peer
  COMMAND ${VELMORA_PIL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/progress_peer.py ${PROJECT_BINARY_DIR})
set_tests_properties(shell_run_progress_peer PROPERTIES LABELS peer SKIP_RETURN_CODE 77
                     FIXTURES_REQUIRED shell_run_output)

# A macro with DSP 表示: the engine hands its job to Zelk32.exe, whose progress dialog runs
# it; a watcher in the same prefix checks and pictures the dialog (macro_in_dialog.sh).
add_executable(macro_watch tests/macro_watch.cpp)
target_link_libraries(macro_watch PRIVATE guidrive)
target_include_directories(macro_watch PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(macro_watch Zelk32 zelkmcr)
add_test(NAME shell_run_macro_dialog
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/macro_in_dialog.sh ${PROJECT_BINARY_DIR}/bin
          ${PROJECT_BINARY_DIR}/macro-dialog)
set_tests_properties(shell_run_macro_dialog PROPERTIES LABELS peer TIMEOUT 300
                     RESOURCE_LOCK wine_display)

# The progress dialog's cost beside the engine alone (bench/progress/run_progress_bench.py
# runs it under Wine beside the macro runner and bench/csv's pipeline).
add_executable(progress_bench ${PROJECT_SOURCE_DIR}/bench/progress/progress_bench.cpp
               ${PROJECT_SOURCE_DIR}/bench/progress/progress_bench.rc)
target_link_libraries(progress_bench PRIVATE shell_run shell_ui)
target_include_directories(progress_bench PRIVATE ${PROJECT_SOURCE_DIR} ${shell_gen})
add_dependencies(progress_bench shell_bitmaps)
set_source_files_properties(${PROJECT_SOURCE_DIR}/bench/progress/progress_bench.rc PROPERTIES OBJECT_DEPENDS "${shell_bitmap_files}")
