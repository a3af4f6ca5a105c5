# The logic library stays pure: none of its files includes the window, a generated UI header,
# Qt's GUI modules or the platform layer. The compiler already refuses most of these (the library
# sees Qt Core only); this also catches a header that would only compile by accident.
add_test(NAME purelogic
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            "-DSOURCES=$<JOIN:$<TARGET_PROPERTY:morvik_logic,SOURCES>,|>"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/purelogic.cmake)
set_tests_properties(purelogic PROPERTIES LABELS unit TIMEOUT 60)
