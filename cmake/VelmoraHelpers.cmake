# Build helpers shared by every module.

# String literals of the project's own sources become Shift-JIS bytes. Called after the
# outside sources (GoogleTest) are added: libstdc++'s <chrono> holds a literal with no
# Shift-JIS code, so our sources never include <chrono>. clang accepts only UTF-8 here,
# so the fuzz build keeps UTF-8 literals (fuzz targets exercise byte parsers only).
macro(velmora_charset_flags)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-finput-charset=UTF-8 -fexec-charset=CP932)
  endif()
endmacro()

macro(velmora_global_flags)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
  if(VELMORA_WINDOWS)
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
    # Tests run through Wine: every test executable is started by tools/wine-run.
    set(CMAKE_CROSSCOMPILING_EMULATOR
        "${PROJECT_SOURCE_DIR}/tools/wine-run;--prefix;${CMAKE_BINARY_DIR}/wineprefix")
  endif()
  if(VELMORA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
  if(VELMORA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endmacro()

# velmora_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l] [DATA_DIR dir])
# One test program per module. Natively every test case is its own ctest test;
# under Wine the whole program is one ctest test (one Wine start per program).
function(velmora_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(VELMORA_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock gtest_main)
  target_compile_definitions(${name} PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELMORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(VELMORA_WINDOWS)
    add_test(NAME ${name} COMMAND ${name})
    set(props ENVIRONMENT "VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(T_LABELS)
      list(APPEND props LABELS "${T_LABELS}")
    endif()
    set_tests_properties(${name} PROPERTIES ${props} TIMEOUT 600)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# velmora_add_fuzzer(NAME SOURCES a.cpp LIBS lib1 [SEEDS KIND ARG...])
# Built only in the fuzz build; tools/test runs every one for a few seconds over its seeds:
# the committed ones in <module>/fuzz/seeds/NAME/ and, with SEEDS, a corpus made at build
# time from the test fixtures into <build>/fuzz-seeds/NAME/ (tools/gen/fuzz_seeds.py KIND;
# file arguments are absolute paths).
function(velmora_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT VELMORA_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZERS ${name})
  set_property(TARGET ${name} PROPERTY RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
  if(F_SEEDS)
    set(out ${PROJECT_BINARY_DIR}/fuzz-seeds/${name})
    list(POP_FRONT F_SEEDS kind)
    set(rest ${F_SEEDS})
    set(deps ${PROJECT_SOURCE_DIR}/tools/gen/fuzz_seeds.py ${PROJECT_SOURCE_DIR}/tools/mkimage ${PROJECT_SOURCE_DIR}/tools/mkplan
             ${PROJECT_SOURCE_DIR}/tools/mkptos)
    foreach(arg ${F_SEEDS})
      if(IS_ABSOLUTE "${arg}")
        list(APPEND deps ${arg})
      endif()
    endforeach()
    add_custom_command(OUTPUT ${out}/seed-000
      COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/gen/fuzz_seeds.py
              ${kind} ${out} ${rest}
      DEPENDS ${deps} VERBATIM)
    add_custom_target(${name}_seeds ALL DEPENDS ${out}/seed-000)
  endif()
endfunction()
