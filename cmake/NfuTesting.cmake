find_package(GTest REQUIRED)

# nfu_add_test(<name> SOURCES <file>... [LIBS <target>...] [LABELS <label>...]
#              [SERIAL] [TIMEOUT <seconds>])
#
# One test executable, registered as one CTest test. The test main starts the
# toolkit (tests run under Xvfb) and turns toolkit assertions into failures;
# a test of the window's code (LIBS nfu_app) gets the window's boxes and
# dialogs as its user interface.
# Label "lab" marks tests that build network namespaces (they need root and
# skip themselves otherwise); SERIAL is for tests that simulate input.
function(nfu_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE nfu_testsupport ${ARG_LIBS} GTest::gtest)
  if("nfu_app" IN_LIST ARG_LIBS)
    # Boxes and dialogs as in the program (tests install their own over it).
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ToolkitUserInterfaceInstall.cpp)
  endif()
  nfu_use_precompiled_header(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  # An executable whose tests mostly wait (on simulated devices) runs as
  # several CTest tests side by side, each with its share of the tests
  # (nfu_shard_tests).
  get_property(shards GLOBAL PROPERTY NFU_TEST_SHARDS_${name})
  if(NOT shards)
    set(shards 1)
  endif()
  foreach(shard RANGE 1 ${shards})
    set(test ${name})
    set(environment)
    if(shards GREATER 1)
      set(test ${name}_${shard}of${shards})
      math(EXPR index "${shard} - 1")
      set(environment "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endif()
    add_test(NAME ${test} COMMAND ${name})
    # The programs speak the user's language: the tests (and the programs
    # they start) see English whatever the developer's locale; the German
    # tests set their language themselves. The build tree's catalogues are
    # found through NFU_LOCALE_DIR (the programs carry no path of the build).
    set_tests_properties(${test} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "LC_ALL=C;LANGUAGE=;NFU_LOCALE_DIR=${CMAKE_BINARY_DIR}/locale;${environment}")
    if(ARG_LABELS)
      set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(ARG_SERIAL)
      set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()

# nfu_shard_tests(<executable> <count>): the executable's tests run as
# <count> CTest tests (GoogleTest's sharding), before nfu_add_test makes it.
function(nfu_shard_tests name count)
  set_property(GLOBAL PROPERTY NFU_TEST_SHARDS_${name} ${count})
endfunction()

# nfu_add_test_folder(<prefix> [LIBS <target>...])
#
# The tests of one folder, by file name:
#   *UiTest.cpp   -> <prefix>_ui   run alone (they simulate input on the display)
#   *LabTest.cpp  -> <prefix>_lab  label "lab": they build network namespaces
#   *Test.cpp     -> <prefix>      everything else
# Other *.cpp files of the folder (fixtures, fakes) go into each of them. Lab
# tests also get the lab harness (tests/lab).
function(nfu_add_test_folder prefix)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(ui ${all})
  list(FILTER ui INCLUDE REGEX "UiTest\\.cpp$")
  set(lab ${all})
  list(FILTER lab INCLUDE REGEX "LabTest\\.cpp$")
  set(plain ${all})
  list(FILTER plain INCLUDE REGEX "Test\\.cpp$")
  list(FILTER plain EXCLUDE REGEX "(Ui|Lab)Test\\.cpp$")
  set(shared ${all})
  list(FILTER shared EXCLUDE REGEX "Test\\.cpp$")
  set(timeout_args)
  if(ARG_TIMEOUT)
    set(timeout_args TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(plain)
    nfu_add_test(${prefix} SOURCES ${plain} ${shared} LIBS ${ARG_LIBS} ${timeout_args})
  endif()
  if(ui)
    nfu_add_test(${prefix}_ui SOURCES ${ui} ${shared} LIBS ${ARG_LIBS} SERIAL ${timeout_args})
  endif()
  if(lab)
    nfu_add_test(${prefix}_lab SOURCES ${lab} ${shared} LIBS ${ARG_LIBS} $<TARGET_NAME_IF_EXISTS:nfu_lab>
                 LABELS lab ${timeout_args})
  endif()
endfunction()
