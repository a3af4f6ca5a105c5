# Installation and packages: the program (and the simulator) in the binary folder; on Linux a
# desktop entry and the icon, and a Debian package; on Windows the Qt libraries beside the
# program, so that the installed folder runs on a PC without Qt.
include(GNUInstallDirs)

install(TARGETS morvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET platesim)
    install(TARGETS platesim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(UNIX AND NOT APPLE)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/morvik.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_SOURCE_DIR}/src/resources/morvik.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

if(WIN32)
    # Qt's deployment (windeployqt underneath) copies the Qt libraries and plugins that
    # morvik.exe needs into the binary folder at install time.
    if(Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
        qt_generate_deploy_app_script(TARGET morvik OUTPUT_SCRIPT morvik_deploy_script
                                      NO_UNSUPPORTED_PLATFORM_ERROR)
    else()
        qt_generate_deploy_app_script(TARGET morvik FILENAME_VARIABLE morvik_deploy_script
                                      NO_UNSUPPORTED_PLATFORM_ERROR)
    endif()
    install(SCRIPT ${morvik_deploy_script})
endif()

set(MORVIK_MAINTAINER "Morvik developers <morvik@example.com>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME morvik)
set(CPACK_PACKAGE_VENDOR "Morvik developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MORVIK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bench-test tool for the plate controller of a motion device")
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MORVIK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The device pictures and the icon are SVG, drawn by Qt's SVG plugin at run time: no library
# the program links to names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# The window's texts are Korean: without a Korean font they show as empty boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-nanum")
# CPack puts the summary first and indents these lines as Debian wants; an empty line
# separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Morvik finds the plate controller on a serial port, sends it short commands
(versions, states, origin and balance moves, twenty motions, jogs of six mechanisms),
measures each travel time, explains alarm codes in Korean and runs unattended endurance
tests, writing every event to a plain-text journal. The interface is in Korean.")
if(TARGET platesim)
    string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "

platesim, a simulated plate controller for training and tests, comes with it.")
endif()

include(CPack)
