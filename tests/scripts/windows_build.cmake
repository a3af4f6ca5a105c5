# Compiles for Windows, with mingw-w64 against Qt's Linux headers, every translation unit the
# build compiles for the program, the simulator and the libraries (the files of src/ and sim/,
# with their moc and resource code): syntax only, with the build's own include folders,
# definitions and warning flags (warnings are errors). Then builds the test program of
# src/platform/win32 (tests/windows) as a Windows executable, for windows_wine.cmake.
# The compiler's own _WIN32 makes Qt define Q_OS_WIN, so every Windows branch is compiled.
# Ninja runs the compiles, and on the next run only those whose files changed.
#   cmake -DSOURCE_DIR=. -DBUILD_DIR=build -DNINJA=ninja [-DJOBS=2] -P windows_build.cmake
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/../support/missingtool.cmake)

find_program(CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
if(NOT CXX)
    morvik_missing_tool("cannot build for Windows here" "x86_64-w64-mingw32-g++-posix is missing \
(Debian package g++-mingw-w64-x86-64-posix, installed by tools/deps.sh)")
endif()
if(NOT NINJA)
    message(FATAL_ERROR "no ninja given (Debian package ninja-build)")
endif()
if(NOT JOBS)
    set(JOBS 2)
endif()
include(${SOURCE_DIR}/packaging/windows-runtime.cmake)

set(out ${BUILD_DIR}/windows)
file(MAKE_DIRECTORY ${out}/syntax ${out}/win32)

# For the shell that ninja runs a command in.
function(shell_quote out_var)
    set(quoted "")
    foreach(a IN LISTS ARGN)
        string(REPLACE "'" "'\\''" a "${a}")
        string(REPLACE "$" "$$" a "${a}")
        string(APPEND quoted " '${a}'")
    endforeach()
    set(${out_var} "${quoted}" PARENT_SCOPE)
endfunction()
# For a path in a ninja build line.
function(ninja_path out_var path)
    string(REPLACE "$" "$$" path "${path}")
    string(REPLACE " " "$ " path "${path}")
    string(REPLACE ":" "$:" path "${path}")
    set(${out_var} "${path}" PARENT_SCOPE)
endfunction()

# Qt's CMake package adds these definitions to every program on Windows.
set(windows_definitions -DUNICODE -D_UNICODE)

# What Linux links and Windows does not: its definitions and include folders are left out, so
# that Windows code that used them would fail here as it would on Windows.
set(linux_only "")
foreach(module IN LISTS MORVIK_LINUX_ONLY_QT_MODULES)
    string(TOUPPER "${module}" upper)
    list(APPEND linux_only "^-DQT_${upper}_LIB$" "^-DMORVIK_HAVE_${upper}(=|$)" "/Qt${module}$")
endforeach()

# The compile flags of one compile_commands.json entry that matter for Windows: definitions,
# include folders, language standard and warnings. Optimisation, code generation (-fPIC,
# sanitizers) and outputs belong to the Linux compiler.
function(windows_flags out_var command)
    separate_arguments(args UNIX_COMMAND "${command}")
    set(flags "")
    set(pending "")
    set(started OFF)
    foreach(a IN LISTS args)
        if(NOT started)
            if(NOT a MATCHES "^-") # the compiler (and any launcher) before the first option
                continue()
            endif()
            set(started ON)
        endif()
        if(pending STREQUAL "-o")
            set(pending "")
            continue()
        elseif(pending)
            set(a "${pending}${a}") # "-isystem dir" as one word, as GCC also takes it
            set(pending "")
        elseif(a MATCHES "^-(isystem|I|D|iquote|o)$")
            set(pending "${a}")
            continue()
        endif()
        if(NOT a MATCHES "^-(D|I|W|std=|isystem|iquote)")
            continue()
        endif()
        set(drop OFF)
        foreach(re IN LISTS linux_only)
            if(a MATCHES "${re}")
                set(drop ON)
            endif()
        endforeach()
        if(NOT drop)
            # Qt's Linux compiler settings folder; the Windows one sits beside it.
            string(REGEX REPLACE "/mkspecs/linux-g\\+\\+$" "/mkspecs/win32-g++" a "${a}")
            list(APPEND flags "${a}")
        endif()
    endforeach()
    set(${out_var} "${flags}" PARENT_SCOPE)
endfunction()

set(db ${BUILD_DIR}/compile_commands.json)
if(NOT EXISTS ${db})
    message(FATAL_ERROR "${db} is missing: configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON and build first")
endif()
file(READ ${db} json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")

# The targets of the program: those that compile a file of src/ or sim/. Their other entries are
# the generated moc and resource code.
set(entries "")
set(program_targets "")
foreach(i RANGE ${last})
    string(JSON file GET "${json}" ${i} file)
    string(JSON dir GET "${json}" ${i} directory)
    string(JSON command GET "${json}" ${i} command)
    if(NOT command MATCHES " -o ([^ ]*/)?CMakeFiles/([^/ ]+)\\.dir/")
        continue()
    endif()
    set(target "${dir}/${CMAKE_MATCH_2}")
    list(APPEND entries ${i})
    set(target_of_${i} "${target}")
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    if(rel MATCHES "^(src|sim)/")
        list(APPEND program_targets "${target}")
    endif()
endforeach()

set(ninja "ninja_required_version = 1.3\n")
string(APPEND ninja "cxx = ${CXX}\n")
string(APPEND ninja "rule syntax\n  command = $cxx $flags -fsyntax-only -MD -MF $out.d -MT $out $in && touch $out\n"
                    "  depfile = $out.d\n  deps = gcc\n  description = Windows syntax $in\n")
string(APPEND ninja "rule compile\n  command = $cxx $flags -MD -MF $out.d -c $in -o $out\n"
                    "  depfile = $out.d\n  deps = gcc\n  description = Windows compile $in\n")
string(APPEND ninja "rule link\n  command = $cxx -static -o $out $in\n  description = Windows link $out\n")

set(compiled "")
set(count 0)
foreach(i IN LISTS entries)
    if(NOT target_of_${i} IN_LIST program_targets)
        continue()
    endif()
    string(JSON file GET "${json}" ${i} file)
    string(JSON command GET "${json}" ${i} command)
    windows_flags(flags "${command}")
    shell_quote(flags ${flags} ${windows_definitions})
    file(RELATIVE_PATH rel ${BUILD_DIR} ${file})
    string(MAKE_C_IDENTIFIER "${rel}" stamp)
    ninja_path(in "${file}")
    string(APPEND ninja "build syntax/${stamp}.ok: syntax ${in}\n  flags =${flags}\n")
    list(APPEND compiled "${file}")
    math(EXPR count "${count} + 1")
endforeach()

# Every source file of src/ and sim/ must be among them, so that a file the build does not
# compile is not passed over in silence. src/platform/win32 is compiled into the test program.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/sim/*.cpp)
list(FILTER sources EXCLUDE REGEX "^src/platform/win32/")
set(missing "")
foreach(f IN LISTS sources)
    if(NOT ${SOURCE_DIR}/${f} IN_LIST compiled)
        list(APPEND missing "${f}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "not in ${db}, so not compiled for Windows: ${missing}")
endif()

# The test program: the Win32 functions and their tests, plain C++ linked statically (no DLLs to
# find under Wine).
file(GLOB win32_sources ${SOURCE_DIR}/src/platform/win32/*.cpp)
file(GLOB test_sources ${SOURCE_DIR}/tests/windows/*.cpp)
shell_quote(test_flags -std=c++17 -Wall -Wextra -Werror ${windows_definitions} -I${SOURCE_DIR}/src)
set(objects "")
foreach(src IN LISTS win32_sources test_sources)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${src})
    string(MAKE_C_IDENTIFIER "${rel}" obj)
    ninja_path(in "${src}")
    string(APPEND ninja "build win32/${obj}.o: compile ${in}\n  flags =${test_flags}\n")
    list(APPEND objects "win32/${obj}.o")
    math(EXPR count "${count} + 1")
endforeach()
list(JOIN objects " " objects)
string(APPEND ninja "build win32_tests.exe: link ${objects}\n")

file(WRITE ${out}/build.ninja "${ninja}")
execute_process(COMMAND ${NINJA} -C ${out} -j ${JOBS} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the Windows compile failed (status ${rc})")
endif()
message("all ${count} files compile for Windows with ${CXX}")
