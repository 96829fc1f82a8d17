# nfu_add_library(<target> DIRS <dir>... [INCLUDE <dir>] [DEPS <target>...]
#                 [EXCLUDE <regex>...])
#
# One static library over every *.cpp of the given folders. Platform variants
# sit in their own files: *Windows.cpp is built on Windows only, *Posix.cpp
# everywhere else. A folder without sources yet gives an interface library, so
# that dependents link the same way either way.
function(nfu_collect_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  if(WIN32)
    list(FILTER result EXCLUDE REGEX "Posix\\.cpp$")
  else()
    list(FILTER result EXCLUDE REGEX "Windows\\.cpp$")
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(nfu_add_library name)
  cmake_parse_arguments(ARG "" "INCLUDE" "DIRS;DEPS;EXCLUDE" ${ARGN})
  nfu_collect_sources(sources ${ARG_DIRS})
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
    nfu_use_precompiled_header(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    target_include_directories(${name} INTERFACE ${ARG_INCLUDE})
  endif()
endfunction()

# The toolkit headers dominate compile time: they are precompiled once, by
# nfu_precompiled, and every target takes that one header (every target has
# the same compiler options and definitions where the header can see them).
add_library(nfu_precompiled OBJECT ${CMAKE_CURRENT_LIST_DIR}/precompiled.cpp)
target_precompile_headers(nfu_precompiled PRIVATE ${CMAKE_CURRENT_LIST_DIR}/precompiled.h)

function(nfu_use_precompiled_header target)
  target_precompile_headers(${target} REUSE_FROM nfu_precompiled)
endfunction()
