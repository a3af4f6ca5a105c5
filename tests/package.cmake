# The Debian package: built with cpack, then its files and dependencies read back.
add_test(NAME package
    COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DVERSION=${PROJECT_VERSION} -DWITH_PLATESIM=$<TARGET_EXISTS:platesim>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/package.cmake)
set_tests_properties(package PROPERTIES LABELS package TIMEOUT 300
    SKIP_REGULAR_EXPRESSION "cannot build a Debian package here")
