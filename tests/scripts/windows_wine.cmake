# Runs the Win32 test program (built by windows_build.cmake) under Wine, in a Wine folder of the
# build tree, without a display; Wine's noise is switched off. The first start creates that folder,
# which takes some seconds; later starts reuse it. Wine's server is stopped at the end.
#   cmake -DBUILD_DIR=build -P windows_wine.cmake
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/../support/missingtool.cmake)

find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT WINE)
    find_program(WINE NAMES wine64 wine)
endif()
set(exe ${BUILD_DIR}/windows/win32_tests.exe)
if(NOT WINE)
    morvik_missing_tool("cannot run Windows programs here"
                        "Wine is missing (Debian package wine64, installed by tools/deps.sh)")
endif()
if(NOT EXISTS ${exe})
    find_program(CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
    if(NOT CXX)
        morvik_missing_tool("cannot build for Windows here" "x86_64-w64-mingw32-g++-posix is missing")
    endif()
    message(FATAL_ERROR "${exe} is missing: windows_build makes it")
endif()
get_filename_component(wine_dir ${WINE} DIRECTORY)
find_program(WINESERVER NAMES wineserver64 wineserver PATHS ${wine_dir} /usr/lib/wine)

set(ENV{WINEPREFIX} ${BUILD_DIR}/windows/wine)
set(ENV{WINEDEBUG} -all)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=") # no offer to install .NET or Gecko
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

if(NOT EXISTS $ENV{WINEPREFIX}/system.reg)
    string(TIMESTAMP started "%s")
    execute_process(COMMAND ${WINE} wineboot --init RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log
                    TIMEOUT 240)
    string(TIMESTAMP ended "%s")
    math(EXPR took "${ended} - ${started}")
    message("Wine folder made in ${took} s (status ${rc})")
endif()

execute_process(COMMAND ${WINE} ${exe} RESULT_VARIABLE rc TIMEOUT 120)
if(WINESERVER)
    execute_process(COMMAND ${WINESERVER} -k)
endif()
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the Win32 tests failed under Wine (status ${rc})")
endif()
