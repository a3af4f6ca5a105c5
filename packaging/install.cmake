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
    # Qt's deployment (windeployqt underneath) copies the Qt libraries and plugins that morvik.exe
    # needs into the binary folder at install time: what the program calls, and every module of
    # the list in windows-runtime.cmake with its plugins.
    include(${CMAKE_CURRENT_LIST_DIR}/windows-runtime.cmake)
    morvik_windows_deploy_options(morvik_deploy_options)
    set(morvik_deploy_args "")
    if(Qt6_VERSION VERSION_GREATER_EQUAL 6.8)
        set(morvik_deploy_args "DEPLOY_TOOL_OPTIONS ${morvik_deploy_options}")
        set(morvik_deploy_options "")
    endif()
    if(TARGET platesim)
        string(APPEND morvik_deploy_args " ADDITIONAL_EXECUTABLES \"\${QT_DEPLOY_BIN_DIR}/$<TARGET_FILE_NAME:platesim>\"")
    endif()
    if(QT6_IS_SHARED_LIBS_BUILD)
        # Before 6.8, Qt passes options to its deployment tool only through this variable.
        set(morvik_deploy_script ${CMAKE_BINARY_DIR}/deploy_morvik.cmake)
        file(GENERATE OUTPUT ${morvik_deploy_script} CONTENT "include(\"${QT_DEPLOY_SUPPORT}\")
set(__qt_deploy_tool_extra_options ${morvik_deploy_options})
qt_deploy_runtime_dependencies(EXECUTABLE \"\${QT_DEPLOY_BIN_DIR}/$<TARGET_FILE_NAME:morvik>\"
    GENERATE_QT_CONF ${morvik_deploy_args})
")
        install(SCRIPT ${morvik_deploy_script})
    else()
        message(STATUS "A static Qt: no Qt libraries to put beside the program")
    endif()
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
# The window's texts are Korean: without a Korean font they show as empty boxes; without Qt's
# Korean translation the file dialogs speak English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-nanum, qt6-translations-l10n")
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
