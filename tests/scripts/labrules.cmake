# The lab's Prometheus files as Prometheus reads them: the scrape configuration and the alert
# rules pass promtool's checks, and the rules' unit tests pass.
#   cmake -DSOURCE=<repo> -DWORK=<scratch folder> -P labrules.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/missingtool.cmake)
find_program(PROMTOOL promtool)
if(NOT PROMTOOL)
    morvik_missing_tool("SKIP" "promtool (Debian package prometheus) is not installed; tools/deps.sh installs it")
endif()
# The configurations name token files and the lab's CA, which a lab keeps beside them and the
# repository does not: the CA is made here by the lab's own script.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SOURCE}/docs/lab/" DESTINATION "${WORK}")
foreach(token morvik.token tokens/bench-7.token tokens/bench-8.token)
    file(WRITE "${WORK}/${token}" "0123456789abcdef0123456789abcdef\n")
endforeach()
execute_process(COMMAND sh "${SOURCE}/tools/lab-certs.sh" "${WORK}" bench-7=127.0.0.1
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tools/lab-certs.sh (exit ${rc}):\n${out}${err}")
endif()
set(failures "")
foreach(check "check;config;${WORK}/prometheus.yml" "check;config;${WORK}/prometheus-tokens.yml"
        "check;rules;${WORK}/morvik-alerts.yml" "test;rules;${SOURCE}/tests/lab/morvik-alerts.test.yml")
    execute_process(COMMAND "${PROMTOOL}" ${check} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                    TIMEOUT 60)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " shown "${check}")
        string(APPEND failures "promtool ${shown} (exit ${rc}):\n${out}${err}\n")
    endif()
endforeach()
# The lab's Alertmanager configuration, where amtool (prometheus-alertmanager) is installed.
find_program(AMTOOL amtool)
if(AMTOOL)
    execute_process(COMMAND "${AMTOOL}" check-config "${WORK}/alertmanager.yml" RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
    if(NOT rc EQUAL 0)
        string(APPEND failures "amtool check-config alertmanager.yml (exit ${rc}):\n${out}${err}\n")
    endif()
endif()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
