# What morvik.exe loads at run time on Windows, in one place: the install step deploys it beside
# the program (Qt's deployment tool), and the `windows_deploy` test checks it against the Qt
# modules the program links and the pictures its resources hold. Usable from a project and from a
# script (cmake -P).

# The Qt modules whose libraries go beside the program; Charts is for the statistics window,
# Network for the read-only status page.
set(MORVIK_WINDOWS_QT_MODULES Core Gui Widgets Network SerialPort Svg Charts)

# Qt modules the program links on Linux only (D-Bus carries the screen-saver inhibit there).
set(MORVIK_LINUX_ONLY_QT_MODULES DBus)

# The plugins, as <type>/<plugin>:<module that brings it>: the Windows platform plugin, without
# which no window opens, and the SVG image and icon plugins, without which the device pictures
# and the window icon stay empty. Nothing in the program calls the SVG module itself, so the
# deployment tool, which follows what the program calls, would leave it out unless named.
set(MORVIK_WINDOWS_QT_PLUGINS platforms/qwindows:Gui imageformats/qsvg:Svg iconengines/qsvgicon:Svg)

# The image formats a resource may have, as <suffix>:<plugin that reads it> (an SVG is read by
# one plugin as a picture, by another as an icon); the built-in formats need none.
set(MORVIK_IMAGE_FORMAT_PLUGINS svg:imageformats/qsvg svg:iconengines/qsvgicon svgz:imageformats/qsvg
    svgz:iconengines/qsvgicon jpg:imageformats/qjpeg
    jpeg:imageformats/qjpeg gif:imageformats/qgif ico:imageformats/qico tif:imageformats/qtiff
    tiff:imageformats/qtiff webp:imageformats/qwebp)
set(MORVIK_IMAGE_FORMATS_BUILT_IN png bmp pbm pgm ppm xbm xpm)

# The languages of Qt's own texts that go beside the program (translations/qt_<language>.qm,
# merged from the modules' catalogues by the deployment tool): Korean, which the program loads at
# start so that Qt's file dialogs speak it.
set(MORVIK_WINDOWS_QT_TRANSLATIONS ko)

# The deployment tool's options that name every module of the list (--svg, --charts …), so that
# each comes with its plugins whether or not the program calls it, and the translations of the list.
function(morvik_windows_deploy_options out)
    set(options "")
    foreach(module IN LISTS MORVIK_WINDOWS_QT_MODULES)
        string(TOLOWER "${module}" option)
        list(APPEND options "--${option}")
    endforeach()
    list(JOIN MORVIK_WINDOWS_QT_TRANSLATIONS "," languages)
    list(APPEND options --translations ${languages})
    set(${out} "${options}" PARENT_SCOPE)
endfunction()
