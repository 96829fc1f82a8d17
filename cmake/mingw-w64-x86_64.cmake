# Cross-build for 64-bit Windows with Debian's mingw-w64 (packages
# gcc-mingw-w64-x86-64-posix and g++-mingw-w64-x86-64-posix).
#
# The -posix compilers: the default ones use the win32 thread model, which
# has no std::thread or std::mutex in GCC 12.
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DNFU_WINDOWS_PREFIX=<folder with wxMSW and expat>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NFU_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NFU_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NFU_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NFU_MINGW_TRIPLET}-windres)

# Libraries and headers come from the mingw sysroot and from the folder that
# holds the cross-built wxMSW and expat; programs (wx-config) from the host.
set(NFU_WINDOWS_PREFIX "" CACHE PATH "Folder with the cross-built wxMSW and expat (bin/wx-config, lib, include)")
set(CMAKE_FIND_ROOT_PATH /usr/${NFU_MINGW_TRIPLET} ${NFU_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread linked in: the programs run without
# any mingw DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# FindwxWidgets asks wx-config when cross-compiling; this one describes the
# static wxMSW libraries.
if(NFU_WINDOWS_PREFIX)
  set(wxWidgets_CONFIG_EXECUTABLE ${NFU_WINDOWS_PREFIX}/bin/wx-config CACHE FILEPATH "wx-config of wxMSW")
endif()

# Debian's header-only libraries (CLI11, nlohmann-json) serve the Windows build
# as they are, from a folder of their own in the build: their package files
# point at /usr/include, which must not reach the Windows compiler.
get_property(nfu_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT nfu_in_try_compile)
  set(nfu_header_only ${CMAKE_BINARY_DIR}/header-only)
  foreach(entry CLI11:CLI nlohmann_json:nlohmann)
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 package)
    list(GET entry 1 headers)
    if(EXISTS /usr/share/cmake/${package} AND EXISTS /usr/include/${headers})
      file(COPY /usr/share/cmake/${package} DESTINATION ${nfu_header_only}/share/cmake)
      file(COPY /usr/include/${headers} DESTINATION ${nfu_header_only}/include)
      set(${package}_DIR ${nfu_header_only}/share/cmake/${package} CACHE PATH "${package} for the Windows build")
    endif()
  endforeach()
endif()
