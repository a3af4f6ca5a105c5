# The test scripts' side of missingtool.h. morvik_missing_tool(<skip text> <what is missing>): on a
# developer's machine says "<skip text>: <what is missing>", which the test's
# SKIP_REGULAR_EXPRESSION matches (a skip), and ends the script; under CI=true fails instead,
# naming what is missing in words the skip expression does not match.
macro(morvik_missing_tool skip_text missing)
    if("$ENV{CI}" STREQUAL "true")
        message(FATAL_ERROR "CI=true and a tool is missing, so this check was not made: ${missing}")
    endif()
    message("${skip_text}: ${missing}")
    return()
endmacro()
