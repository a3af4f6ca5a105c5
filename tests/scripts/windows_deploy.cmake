# Checks what the Windows install deploys (packaging/windows-runtime.cmake) against what the
# program uses: every Qt module the built programs link (read from the Linux binaries, whose Qt
# modules are the same, the Linux-only ones excepted), the platform plugin, and a plugin for every
# image format of the resources, each brought by a module of the list.
#   cmake -DSOURCE_DIR=. -DOBJDUMP=objdump "-DPROGRAMS=build/morvik;build/platesim" -P windows_deploy.cmake
cmake_minimum_required(VERSION 3.21)
include(${SOURCE_DIR}/packaging/windows-runtime.cmake)

if(NOT OBJDUMP)
    find_program(OBJDUMP objdump REQUIRED)
endif()

set(plugins "")
foreach(entry IN LISTS MORVIK_WINDOWS_QT_PLUGINS)
    if(NOT entry MATCHES "^([a-z]+/[a-z0-9]+):([A-Za-z0-9]+)$")
        message(FATAL_ERROR "'${entry}' is not <type>/<plugin>:<module>")
    endif()
    list(APPEND plugins ${CMAKE_MATCH_1})
    if(NOT CMAKE_MATCH_2 IN_LIST MORVIK_WINDOWS_QT_MODULES)
        message(SEND_ERROR "the plugin ${CMAKE_MATCH_1} comes with ${CMAKE_MATCH_2}, "
                           "which MORVIK_WINDOWS_QT_MODULES lacks")
    endif()
endforeach()

# The Qt libraries the programs link.
set(linked "")
foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "NEEDED +libQt6[A-Za-z0-9]+\\.so" needed "${dump}")
    foreach(n IN LISTS needed)
        string(REGEX REPLACE ".*libQt6([A-Za-z0-9]+)\\.so" "\\1" module "${n}")
        list(APPEND linked ${module})
    endforeach()
endforeach()
list(REMOVE_DUPLICATES linked)
if(NOT linked)
    message(FATAL_ERROR "no Qt library found in ${PROGRAMS}")
endif()
foreach(module IN LISTS linked)
    if(NOT module IN_LIST MORVIK_WINDOWS_QT_MODULES AND NOT module IN_LIST MORVIK_LINUX_ONLY_QT_MODULES)
        message(SEND_ERROR "the program links Qt ${module}, which MORVIK_WINDOWS_QT_MODULES lacks")
    endif()
endforeach()
if("Gui" IN_LIST linked AND NOT "platforms/qwindows" IN_LIST plugins)
    message(SEND_ERROR "a window needs the platform plugin platforms/qwindows")
endif()

# The image formats of the resources.
file(GLOB_RECURSE resource_files ${SOURCE_DIR}/src/*.qrc ${SOURCE_DIR}/sim/*.qrc)
set(formats "")
foreach(qrc IN LISTS resource_files)
    file(STRINGS ${qrc} lines REGEX "<file[ >]")
    foreach(line IN LISTS lines)
        if(line MATCHES ">[^<]*\\.([A-Za-z0-9]+)</file>")
            string(TOLOWER "${CMAKE_MATCH_1}" suffix)
            list(APPEND formats ${suffix})
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES formats)
set(image_suffixes ${MORVIK_IMAGE_FORMATS_BUILT_IN})
foreach(entry IN LISTS MORVIK_IMAGE_FORMAT_PLUGINS)
    string(REGEX REPLACE ":.*" "" suffix "${entry}")
    list(APPEND image_suffixes ${suffix})
endforeach()
foreach(suffix IN LISTS formats)
    if(NOT suffix IN_LIST image_suffixes)
        continue() # not a picture
    endif()
    foreach(entry IN LISTS MORVIK_IMAGE_FORMAT_PLUGINS)
        if(entry MATCHES "^${suffix}:(.+)$" AND NOT CMAKE_MATCH_1 IN_LIST plugins)
            message(SEND_ERROR "the resources hold .${suffix} pictures, read by ${CMAKE_MATCH_1}, "
                               "which MORVIK_WINDOWS_QT_PLUGINS lacks")
        endif()
    endforeach()
endforeach()

# The program loads Qt's Korean texts at start (its file dialogs speak Korean); the deployment
# tool must be told to put them beside it.
morvik_windows_deploy_options(options)
if(NOT "ko" IN_LIST MORVIK_WINDOWS_QT_TRANSLATIONS)
    message(SEND_ERROR "MORVIK_WINDOWS_QT_TRANSLATIONS lacks ko, the language of Qt's dialogs in the program")
endif()
list(FIND options --translations at)
if(at LESS 0)
    message(SEND_ERROR "the deployment options do not name the translations: ${options}")
endif()
message("Qt modules linked: ${linked}; resource formats: ${formats}")
message("deployed on Windows: ${MORVIK_WINDOWS_QT_MODULES} (${options}) with ${plugins}")
