# The command line: help, version and mistakes are answered on the terminal, without a display.
add_test(NAME commandline
    COMMAND ${CMAKE_COMMAND} -DMORVIK=$<TARGET_FILE:morvik> -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/commandline.cmake)
set_tests_properties(commandline PROPERTIES LABELS unit TIMEOUT 60)
