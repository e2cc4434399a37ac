# Windows part: the framework, message dialog, hint window, automation window, start-up,
# and Zelk32.exe over them.
add_library(shell_ui STATIC
  framework/dlgbase.cpp framework/msgdlg.cpp framework/hintwnd.cpp
  automation/autownd.cpp
  startup/zelkapp.cpp
  store/prmhost_win.cpp)
target_include_directories(shell_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(shell_ui PUBLIC shell_core classlib XFM platterlib version)

add_executable(Zelk32 WIN32 main.cpp zelk32.rc)
target_link_libraries(Zelk32 PRIVATE shell_ui)
set_target_properties(Zelk32 PROPERTIES OUTPUT_NAME Zelk32)

velmora_add_test(shell_ui_tests
  SOURCES tests/ui_test_env.cpp tests/msgdlg_test.cpp tests/framework_test.cpp
          tests/automation_test.cpp tests/hint_test.cpp tests/zelk32_process_test.cpp
          tests/framework_test.rc
  LIBS shell_ui guidrive testsupport)
set_target_properties(shell_ui_tests PROPERTIES WIN32_EXECUTABLE OFF)
add_dependencies(shell_ui_tests Zelk32)
# Screens on the one virtual display: one screen test program at a time, or they take
# each other's focus. Zelk32.exe keeps its Zelk32.PRM in the prefix's Windows folder, as the
# engine's bridge test does. The hint and focus tests time a poller thread and the mouse,
# so they run with nothing else beside them.
set_tests_properties(shell_ui_tests PROPERTIES RESOURCE_LOCK "wine_display;windows_zelk32_prm"
                     RUN_SERIAL TRUE)
include(run/run_win.cmake)
