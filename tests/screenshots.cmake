# The pictures of the guide: every scene of the screenshot tool still comes about.
# The tool is defined after this folder, wherever the test support library exists.
if(TARGET morvik_testsupport)
    foreach(scene connected selftest alarm)
        add_test(NAME screenshot_${scene}
                 COMMAND morvik_screenshot ${scene} ${CMAKE_BINARY_DIR}/screenshot-test-${scene}.png)
        set_tests_properties(screenshot_${scene} PROPERTIES LABELS window TIMEOUT 120)
    endforeach()
    add_test(NAME screenshot_small_screen
             COMMAND morvik_screenshot connected ${CMAKE_BINARY_DIR}/screenshot-test-small-screen.png 1024x600)
    set_tests_properties(screenshot_small_screen PROPERTIES LABELS window TIMEOUT 120)
endif()
