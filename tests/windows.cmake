# Label windows: what of the Windows build can be shown on Linux. windows_build compiles every
# source of the program for Windows with mingw-w64 (warnings are errors) and builds the test
# program of the Win32 functions, which windows_wine runs under Wine; windows_deploy checks the
# list of what the Windows install deploys. The compile and Wine tests skip where their tools are
# missing (and fail under CI=true, tests/support/missingtool.cmake). A sanitized build leaves them out: the Windows compiler sees the same sources.
if(NOT MORVIK_SANITIZE)
    if(CMAKE_GENERATOR MATCHES "Ninja")
        set(morvik_ninja ${CMAKE_MAKE_PROGRAM})
    else()
        find_program(morvik_ninja ninja)
    endif()
    # About 2 minutes of processor time from scratch (2 jobs); later runs compile only what changed.
    add_test(NAME windows_build
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                -DNINJA=${morvik_ninja} -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows_build.cmake)
    set_tests_properties(windows_build PROPERTIES LABELS windows TIMEOUT 1500
        FIXTURES_SETUP windows_test_program SKIP_REGULAR_EXPRESSION "cannot build for Windows here")

    # The first start makes the Wine folder: 15 s measured on an idle machine, a minute on a busy one.
    add_test(NAME windows_wine
        COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows_wine.cmake)
    set_tests_properties(windows_wine PROPERTIES LABELS windows TIMEOUT 300
        FIXTURES_REQUIRED windows_test_program
        SKIP_REGULAR_EXPRESSION "cannot run Windows programs here;cannot build for Windows here")

    set(morvik_programs $<TARGET_FILE:morvik>)
    if(TARGET platesim)
        list(APPEND morvik_programs $<TARGET_FILE:platesim>)
    endif()
    add_test(NAME windows_deploy
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOBJDUMP=${CMAKE_OBJDUMP}
                "-DPROGRAMS=${morvik_programs}" -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows_deploy.cmake)
    set_tests_properties(windows_deploy PROPERTIES LABELS windows TIMEOUT 60)
endif()
