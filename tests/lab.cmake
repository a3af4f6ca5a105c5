# The lab's Prometheus configuration and alert rules, checked and unit-tested by promtool.
add_test(NAME labrules
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/labrules
            -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/labrules.cmake)
set_tests_properties(labrules PROPERTIES LABELS unit TIMEOUT 120 SKIP_REGULAR_EXPRESSION "SKIP: promtool")
# Prometheus and Alertmanager started by the test scrape two programs running self tests and wait
# for a silent controller to page: longer than the other
# end-to-end suites, as it waits for real scrapes.
if(TEST tst_lab)
    set_tests_properties(tst_lab PROPERTIES TIMEOUT 600)
endif()
