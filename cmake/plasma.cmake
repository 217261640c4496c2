# The KDE Plasma wallpaper: a QML module (a Qt Quick item that draws the
# saver inside plasmashell) and the wallpaper package that uses it. Only
# this module links Qt; the wisps program does not.
set(WISPS_PLASMA AUTO CACHE STRING "Build the Plasma wallpaper: ON, OFF or AUTO (where Qt Quick is found)")
set_property(CACHE WISPS_PLASMA PROPERTY STRINGS ON OFF AUTO)
# Plasma 5 runs on Qt 5 and Plasma 6 on Qt 6; the module is built for the
# Qt of the release's Plasma (both Qts can be installed on Debian 12).
execute_process(COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/debian-release plasma
                OUTPUT_VARIABLE release_plasma OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT release_plasma MATCHES "^[56]$")
  set(release_plasma 6)
  find_package(Qt6 QUIET COMPONENTS Quick)
  if(NOT Qt6Quick_FOUND)
    set(release_plasma 5)
  endif()
endif()
set(WISPS_PLASMA_VERSION ${release_plasma} CACHE STRING "The Plasma (and Qt) major version the wallpaper is for: 5 or 6")
if(WISPS_PLASMA_VERSION STREQUAL "6")
  set(qt Qt6)
  set(qt_components Quick Qml OpenGL)
else()
  set(qt Qt5)
  set(qt_components Quick Qml)
endif()
# The module is loaded into plasmashell, which is not built with the
# sanitizers' runtime (an instrumented plugin stops it at load): a sanitized
# build leaves it to the plain one, where its tests run.
if(WISPS_SANITIZE AND WISPS_PLASMA STREQUAL "AUTO")
  message(STATUS "Sanitized build: the Plasma wallpaper is not built (plasmashell would load it)")
  set(WISPS_PLASMA OFF)
endif()
if(WISPS_PLASMA STREQUAL "AUTO")
  find_package(${qt} QUIET COMPONENTS ${qt_components})
  if(${qt}Quick_FOUND AND ${qt}Qml_FOUND)
    set(WISPS_PLASMA ON)
  else()
    message(STATUS "${qt} Quick not found: the Plasma wallpaper is not built (scripts/install-deps installs it)")
    set(WISPS_PLASMA OFF)
  endif()
endif()
if(NOT WISPS_PLASMA)
  return()
endif()
if(qt STREQUAL "Qt5")
  find_package(Qt5 5.15 REQUIRED COMPONENTS ${qt_components})
else()
  find_package(Qt6 REQUIRED COMPONENTS ${qt_components})
endif()
message(STATUS "The Plasma wallpaper: for Plasma ${WISPS_PLASMA_VERSION}, on ${qt}")

# The saver, its shared layer and this host, built position independent for
# the module and hidden inside it: plasmashell sees only the plugin.
add_library(wisps_plasma MODULE
  ${WISPS_CORE_SOURCES}
  ${WISPS_COMMON_SOURCES}
  ${WISPS_NON_WINDOWS_SOURCES}
  platform/non_windows/real_clocks.cpp
  platform/non_windows/process_id.cpp
  platform/non_windows/gl_calls.cpp
  platform/non_windows/power_source.cpp
  ${WISPS_PLASMA_SOURCES})
set_target_properties(wisps_plasma PROPERTIES AUTOMOC ON OUTPUT_NAME wispsplasma
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/org/example/wisps)
target_include_directories(wisps_plasma PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
list(TRANSFORM qt_components PREPEND ${qt}:: OUTPUT_VARIABLE qt_libraries)
# sd-bus: the power supply, as every wallpaper of Wisps follows it.
target_link_libraries(wisps_plasma PRIVATE ${qt_libraries} OpenGL::GL OpenGL::GLU PkgConfig::SYSTEMD)
target_link_options(wisps_plasma PRIVATE -Wl,--no-undefined)
# An uninstalled module is found through QML2_IMPORT_PATH=build/qml.
configure_file(packaging/plasma/qmldir ${CMAKE_BINARY_DIR}/qml/org/example/wisps/qmldir COPYONLY)

# Where this Qt finds QML modules, below the install prefix: Debian's are
# lib/<multiarch>/qt5/qml and lib/<multiarch>/qt6/qml below /usr.
if(qt STREQUAL "Qt6")
  set(qt_qml_dir "${QT6_INSTALL_QML}")
else()
  get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
  execute_process(COMMAND ${qmake} -query QT_INSTALL_QML OUTPUT_VARIABLE qt_qml_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
string(REGEX REPLACE "^/usr/" "" qt_qml_dir "${qt_qml_dir}")
if(qt_qml_dir STREQUAL "" OR IS_ABSOLUTE "${qt_qml_dir}")
  string(TOLOWER ${qt} qt_folder)
  set(qt_qml_dir ${CMAKE_INSTALL_LIBDIR}/${qt_folder}/qml)
endif()
set(WISPS_QML_DIR ${qt_qml_dir} CACHE PATH "Where Qt finds QML modules, below the prefix")
install(TARGETS wisps_plasma LIBRARY DESTINATION ${WISPS_QML_DIR}/org/example/wisps)
install(FILES packaging/plasma/qmldir DESTINATION ${WISPS_QML_DIR}/org/example/wisps)
# The wallpaper package, made for this Plasma: Plasma 6's root item is a
# WallpaperItem, which knows its containment's screen, and its modules are
# imported without versions; Plasma 5's is a plain Item beside `wallpaper`.
if(WISPS_PLASMA_VERSION STREQUAL "6")
  set(WISPS_PLASMA_API "\n    \"X-Plasma-API-Minimum-Version\": \"6.0\",")
  set(WISPS_PLASMA_IMPORTS "import QtQuick\nimport org.kde.plasma.plasmoid\nimport org.kde.taskmanager as TaskManager\nimport org.example.wisps as Wisps")
  set(WISPS_PLASMA_ROOT WallpaperItem)
  # The lock screen's greeter has no Plasmoid.
  set(WISPS_PLASMA_SCREEN "typeof Plasmoid !== \"undefined\" && !!Plasmoid.containment ? Plasmoid.containment.screenGeometry : undefined")
else()
  set(WISPS_PLASMA_API "")
  set(WISPS_PLASMA_IMPORTS "import QtQuick 2.15\nimport org.kde.taskmanager 0.1 as TaskManager\nimport org.example.wisps 1.0 as Wisps")
  set(WISPS_PLASMA_ROOT Item)
  set(WISPS_PLASMA_SCREEN "typeof wallpaper !== \"undefined\" && !!wallpaper.parent ? wallpaper.parent.screenGeometry : undefined")
endif()
set(package ${CMAKE_BINARY_DIR}/plasma/org.example.wisps.wallpaper)
configure_file(packaging/plasma/wallpaper/metadata.json.in ${package}/metadata.json @ONLY)
configure_file(packaging/plasma/wallpaper/contents/ui/main.qml.in ${package}/contents/ui/main.qml @ONLY)
configure_file(packaging/plasma/wallpaper/contents/config/main.xml ${package}/contents/config/main.xml COPYONLY)
# Plasma finds wallpapers in share/plasma/wallpapers, by their Id.
install(DIRECTORY ${package}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/plasma/wallpapers/org.example.wisps.wallpaper)
install(FILES ${CMAKE_BINARY_DIR}/icons/256x256/wisps.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/plasma/wallpapers/org.example.wisps.wallpaper/contents/images RENAME wisps.png)
configure_file(packaging/plasma/org.example.wisps.wallpaper.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/org.example.wisps.wallpaper.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/org.example.wisps.wallpaper.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
