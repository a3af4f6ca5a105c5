# The lab's Prometheus files as Prometheus reads them: the scrape configuration and the alert
# rules pass promtool's checks, and the rules' unit tests pass.
#   cmake -DSOURCE=<repo> -DWORK=<scratch folder> -P labrules.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/missingtool.cmake)
find_program(PROMTOOL promtool)
if(NOT PROMTOOL)
    morvik_missing_tool("SKIP" "promtool (Debian package prometheus) is not installed; tools/deps.sh installs it")
endif()
# The configuration names a token file that a lab keeps beside it and the repository does not.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SOURCE}/docs/lab/" DESTINATION "${WORK}")
file(WRITE "${WORK}/morvik.token" "0123456789abcdef0123456789abcdef\n")
set(failures "")
foreach(check "check;config;${WORK}/prometheus.yml" "check;rules;${WORK}/morvik-alerts.yml"
        "test;rules;${SOURCE}/tests/lab/morvik-alerts.test.yml")
    execute_process(COMMAND "${PROMTOOL}" ${check} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                    TIMEOUT 60)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " shown "${check}")
        string(APPEND failures "promtool ${shown} (exit ${rc}):\n${out}${err}\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
