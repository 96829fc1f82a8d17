find_package(GTest REQUIRED)

# nfu_add_test(<name> SOURCES <file>... [LIBS <target>...] [LABELS <label>...]
#              [SERIAL] [TIMEOUT <seconds>])
#
# One test executable, registered as one CTest test. The test main starts the
# toolkit (tests run under Xvfb) and turns toolkit assertions into failures.
# Label "lab" marks tests that build network namespaces (they need root and
# skip themselves otherwise); SERIAL is for tests that simulate input.
function(nfu_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE nfu_testsupport ${ARG_LIBS} GTest::gtest)
  nfu_use_precompiled_header(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
