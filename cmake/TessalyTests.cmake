# tessaly_add_test(<name> SOURCES <files...> [LIBS <libs...>] [GUI])
# One executable per test file, registered with CTest under its own name. GUI tests get a
# QApplication on the offscreen platform and link the windows library.
function(tessaly_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tessaly_gui tessaly_test_support tessaly_gui_test_main
                                          Qt6::Test GTest::gtest GTest::gmock ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE tessaly_core tessaly_test_support GTest::gtest_main
                                          GTest::gmock ${ARG_LIBS})
  endif()
  # Documents are read by the reader program of this build.
  add_dependencies(${name} tessaly-reader)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TESSALY_READER_PROGRAM=$<TARGET_FILE:tessaly-reader>;TESSALY_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan-suppressions.txt"
    TIMEOUT 300)
endfunction()
