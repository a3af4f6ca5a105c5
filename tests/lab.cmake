# The lab's Prometheus configuration and alert rules, checked and unit-tested by promtool.
add_test(NAME labrules
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/labrules
            -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/labrules.cmake)
set_tests_properties(labrules PROPERTIES LABELS unit TIMEOUT 120 SKIP_REGULAR_EXPRESSION "SKIP: promtool")
# Prometheus started by the test scrapes two programs running self tests: longer than the other
# end-to-end suites, as it waits for real scrapes.
if(TEST tst_lab)
    set_tests_properties(tst_lab PROPERTIES TIMEOUT 400)
endif()
