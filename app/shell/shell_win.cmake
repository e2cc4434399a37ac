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
          tests/inputbox_process_test_win.cpp tests/framework_test.rc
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

# The main dialog, its tabs and the conversion pages, with their launchers' registrars
# (an object library, so that no registrar is dropped).
add_library(shell_screens OBJECT
  pages/prmdlg.cpp pages/pagereg.cpp main/tabs.cpp main/tabcond_win.cpp main/maindlg.cpp
  main/mainreg.cpp)
target_link_libraries(shell_screens PUBLIC shell_ui shell_pages access)
target_link_libraries(Zelk32 PRIVATE shell_screens)
set_source_files_properties(zelk32.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/pages/pages.rc;${CMAKE_CURRENT_SOURCE_DIR}/screens/screens.rc;${CMAKE_CURRENT_SOURCE_DIR}/screens/data/typelist.txt;${shell_bitmap_files}")

# The machine-type and floppy-controller type screens, the set-up at start, the macro
# writer's entry and the hard copy (an object library: the registrar must stay).
add_library(shell_machscreens OBJECT screens/screens_win.cpp hardcopy/hardcopy_win.cpp)
target_link_libraries(shell_machscreens PUBLIC shell_ui shell_screencore shell_hardcopy sysapi comdlg32)
target_link_libraries(Zelk32 PRIVATE shell_machscreens)
# The automation mode's input screens and the options screen, over the page base.
add_library(shell_inputscreens OBJECT screens/inputbox_win.cpp screens/lanpage_win.cpp screens/macrowiz_win.cpp screens/options_win.cpp
  screens/spopt_win.cpp)
target_link_libraries(shell_inputscreens PUBLIC shell_screens shell_screencore)
target_link_libraries(Zelk32 PRIVATE shell_inputscreens)
velmora_add_test(shell_options_ui_tests
  SOURCES tests/ui_test_env.cpp tests/options_ui_test_win.cpp tests/macrowiz_ui_test_win.cpp tests/options_test.rc
  LIBS shell_inputscreens shell_machscreens shell_screens shell_run shell_ui guidrive testsupport)
set_target_properties(shell_options_ui_tests PROPERTIES WIN32_EXECUTABLE OFF)
set_source_files_properties(tests/options_test.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/screens/screens.rc;${CMAKE_CURRENT_SOURCE_DIR}/pages/pages.rc")
# It reads the product settings tools/wine-install writes into the build prefix (without them
# a registry message waits for an answer).
set_tests_properties(shell_options_ui_tests PROPERTIES RESOURCE_LOCK wine_display RUN_SERIAL TRUE
                     FIXTURES_REQUIRED velmora_installed)
# Their screenshots, and those of the input screens, read by PIL.
add_test(NAME shell_input_screens_pictures_peer
  COMMAND ${VELMORA_PIL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/screens_png_peer.py ${CMAKE_BINARY_DIR}/screenshots)
# The three tests that take the pictures are its fixtures, so a run of the peer alone takes
# them first instead of reading what an earlier run left (or nothing).
set_tests_properties(shell_input_screens_pictures_peer PROPERTIES LABELS peer
  FIXTURES_REQUIRED shell_input_pictures)

# The hard copy printed by Wine's PostScript driver to a file printer of the test prefix;
# ghostscript renders what it wrote.
velmora_add_test(shell_hardcopy_ui_tests
  SOURCES tests/ui_test_env.cpp tests/hardcopy_process_test_win.cpp
  LIBS shell_machscreens shell_ui guidrive testsupport winspool)
set_target_properties(shell_hardcopy_ui_tests PROPERTIES WIN32_EXECUTABLE OFF)
add_dependencies(shell_hardcopy_ui_tests Zelk32)
set_tests_properties(shell_hardcopy_ui_tests PROPERTIES RESOURCE_LOCK "wine_display;windows_zelk32_prm"
                     RUN_SERIAL TRUE)
find_program(VELMORA_GHOSTSCRIPT NAMES gs)
add_test(NAME shell_hardcopy_ghostscript_peer
  COMMAND ${VELMORA_PIL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/hardcopy_peer.py ${CMAKE_BINARY_DIR}/hardcopy
          ${VELMORA_GHOSTSCRIPT})
set_tests_properties(shell_hardcopy_ghostscript_peer PROPERTIES LABELS peer DEPENDS shell_hardcopy_ui_tests)

velmora_add_test(shell_pages_ui_tests
  SOURCES tests/ui_test_env.cpp tests/pages_ui_test.cpp tests/pages_process_test_win.cpp tests/pages_test.rc
  LIBS shell_screens shell_run shell_ui guidrive testsupport)
set_target_properties(shell_pages_ui_tests PROPERTIES WIN32_EXECUTABLE OFF)
target_include_directories(shell_pages_ui_tests PRIVATE ${shell_gen})
add_dependencies(shell_pages_ui_tests shell_bitmaps Zelk32)
set_source_files_properties(tests/pages_test.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/pages/pages.rc;${shell_bitmap_files}")
set_tests_properties(shell_pages_ui_tests PROPERTIES RESOURCE_LOCK "wine_display;windows_zelk32_prm"
                     RUN_SERIAL TRUE FIXTURES_SETUP shell_pages_pictures)
# PIL opens the pictures of the main dialog, the pages and the popups.
add_test(NAME shell_pages_pictures_peer
  COMMAND ${VELMORA_PIL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/pictures_peer.py
          ${PROJECT_BINARY_DIR}/screenshots ${PROJECT_BINARY_DIR}/pages_pictures.txt)
set_tests_properties(shell_pages_pictures_peer PROPERTIES LABELS peer SKIP_RETURN_CODE 77
                     FIXTURES_REQUIRED shell_pages_pictures)

# Conversions from the pages of Zelk32.exe, driven from outside the process by keys
# (tools/run-samples --screens); the results are read by the sample checker, the saved
# Zelk32.PRM by a reader of its own.
add_executable(zelk32_drive tests/pages_convert_drive_win.cpp)
target_link_libraries(zelk32_drive PRIVATE shell_core XFM guidrive)
target_include_directories(zelk32_drive PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(zelk32_drive Zelk32)
add_test(NAME zelk32_page_conversions
  COMMAND ${PROJECT_SOURCE_DIR}/tools/run-samples --no-build --screens ${CMAKE_BINARY_DIR}/samples-screens)
set_tests_properties(zelk32_page_conversions PROPERTIES RESOURCE_LOCK wine_display
  TIMEOUT 900 LABELS peer ENVIRONMENT "VELMORA_WINDOWS_BIN=${CMAKE_BINARY_DIR}/bin")

# A macro's ConvInput("MF") answered in Zelk32's input box from outside, the macro runner and
# the engine in one Wine prefix: the export goes to the typed name (macro_input_mf.sh).
add_executable(macro_input_watch tests/macro_input_watch.cpp)
add_dependencies(macro_input_watch Zelk32 zelkmcr)
add_test(NAME shell_macro_input_mf
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/macro_input_mf.sh ${PROJECT_BINARY_DIR}/bin
          ${PROJECT_BINARY_DIR}/macro-input-mf)
set_tests_properties(shell_macro_input_mf PROPERTIES LABELS peer TIMEOUT 300 RESOURCE_LOCK wine_display)

# One run page -> macro wizard -> "ﾃｽﾄする" with a macro name holding blanks: the runner the
# wizard starts runs the written macro over the sample diskette (wizard_run.sh).
add_executable(wizard_run_watch tests/wizard_run_watch.cpp ${PROJECT_SOURCE_DIR}/engine/core/prmfile.cpp)
target_include_directories(wizard_run_watch PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(wizard_run_watch PRIVATE XFM common guidrive)
add_dependencies(wizard_run_watch Zelk32 zelkmcr stubview)
add_test(NAME shell_wizard_run
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/wizard_run.sh ${PROJECT_BINARY_DIR}/bin
          ${PROJECT_BINARY_DIR}/wizard-run)
set_tests_properties(shell_wizard_run PROPERTIES LABELS peer TIMEOUT 300 RESOURCE_LOCK wine_display)

# The machine-type screen under each floppy driver of tools/wine-install, in a prefix of its
# own: registry exports, ZQLIB.INI, the end of the program and the library a new process
# binds (machtype_drivers.sh); the floppy-controller type screen's picture on the way.
add_executable(machtype_watch tests/machtype_watch.cpp)
target_link_libraries(machtype_watch PRIVATE guidrive)
add_executable(machtype_bind_probe tests/machtype_bind_probe.cpp)
target_link_libraries(machtype_bind_probe PRIVATE platter_driver)
add_dependencies(machtype_watch Zelk32 zelkmcr machtype_bind_probe)
if(TARGET rawfdd_dlls)
  add_dependencies(machtype_watch rawfdd_dlls)
endif()
add_test(NAME shell_machtype_drivers
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/machtype_drivers.sh ${PROJECT_BINARY_DIR}/bin
          ${PROJECT_BINARY_DIR}/machtype-drivers ${PROJECT_BINARY_DIR}/screenshots)
set_tests_properties(shell_machtype_drivers PROPERTIES LABELS peer TIMEOUT 600 RESOURCE_LOCK wine_display)

# Each job of one table as its blocks through ConvertDLL and as the macro the writer makes of
# them through ZelkMCR, over two copies of the sample media: the same PC files and media
# (macro_roundtrip.sh).
add_executable(macro_roundtrip_win tests/macro_roundtrip_win.cpp)
target_include_directories(macro_roundtrip_win PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(macro_roundtrip_win PRIVATE shell_screencore XFM common)
add_dependencies(macro_roundtrip_win Zelk32 zelkmcr)
if(TARGET access_templates)
  add_dependencies(macro_roundtrip_win access_templates)
endif()
add_test(NAME shell_macro_roundtrip
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/macro_roundtrip.sh ${PROJECT_BINARY_DIR}/bin
          ${PROJECT_BINARY_DIR}/macro-roundtrip)
set_tests_properties(shell_macro_roundtrip PROPERTIES LABELS peer TIMEOUT 600 RESOURCE_LOCK wine_display)
set_tests_properties(shell_ui_tests shell_options_ui_tests shell_machtype_drivers PROPERTIES
  FIXTURES_SETUP shell_input_pictures)
