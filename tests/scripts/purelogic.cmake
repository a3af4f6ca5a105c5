# Reads every source of the logic library and fails on an include that reaches outside it.
#   cmake -DSOURCE_DIR=... -DSOURCES="a.cpp|b.h" -P purelogic.cmake
string(REPLACE "|" ";" sources "${SOURCES}")
set(forbidden
    "#include[ \t]*[\"<]main/"
    "#include[ \t]*[\"<]platform/"
    "#include[ \t]*[\"<]sim/"
    "#include[ \t]*[\"<]ui_"
    "#include[ \t]*<Qt(Widgets|Gui|SerialPort|Svg|DBus|Charts|Test)"
    "#include[ \t]*<Q(Widget|MainWindow|Dialog|Label|PlainTextEdit|Painter|Font|Color|SerialPort|Timer)>")
set(failures 0)
foreach(src ${sources})
    if(NOT src MATCHES "\\.(cpp|h)$")
        continue()
    endif()
    if(NOT IS_ABSOLUTE "${src}")
        set(src "${SOURCE_DIR}/${src}")
    endif()
    file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
        foreach(re ${forbidden})
            if(line MATCHES "${re}")
                message(SEND_ERROR "${src}: ${line}")
                math(EXPR failures "${failures} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()
list(LENGTH sources n)
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} include(s) reach outside the logic library")
endif()
message(STATUS "${n} files of the logic library include only what is theirs")
