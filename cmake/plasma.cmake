# The KDE Plasma wallpaper: a QML module (a Qt Quick item that draws the
# saver inside plasmashell) and the wallpaper package that uses it. Only
# this module links Qt; the wisps program does not.
set(WISPS_PLASMA AUTO CACHE STRING "Build the Plasma wallpaper: ON, OFF or AUTO (where Qt 5 Quick is found)")
set_property(CACHE WISPS_PLASMA PROPERTY STRINGS ON OFF AUTO)
# The module is loaded into plasmashell, which is not built with the
# sanitizers' runtime (an instrumented plugin stops it at load): a sanitized
# build leaves it to the plain one, where its tests run.
if(WISPS_SANITIZE AND WISPS_PLASMA STREQUAL "AUTO")
  message(STATUS "Sanitized build: the Plasma wallpaper is not built (plasmashell would load it)")
  set(WISPS_PLASMA OFF)
endif()
if(WISPS_PLASMA STREQUAL "AUTO")
  find_package(Qt5 5.15 QUIET COMPONENTS Quick Qml)
  if(Qt5Quick_FOUND AND Qt5Qml_FOUND)
    set(WISPS_PLASMA ON)
  else()
    message(STATUS "Qt 5 Quick not found: the Plasma wallpaper is not built (scripts/install-deps installs it)")
    set(WISPS_PLASMA OFF)
  endif()
endif()
if(NOT WISPS_PLASMA)
  return()
endif()
find_package(Qt5 5.15 REQUIRED COMPONENTS Quick Qml)

# The saver, its shared layer and this host, built position independent for
# the module and hidden inside it: plasmashell sees only the plugin.
add_library(wisps_plasma MODULE
  ${WISPS_CORE_SOURCES}
  ${WISPS_COMMON_SOURCES}
  ${WISPS_NON_WINDOWS_SOURCES}
  platform/non_windows/real_clocks.cpp
  platform/non_windows/process_id.cpp
  platform/non_windows/gl_calls.cpp
  ${WISPS_PLASMA_SOURCES})
set_target_properties(wisps_plasma PROPERTIES AUTOMOC ON OUTPUT_NAME wispsplasma
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/org/example/wisps)
target_include_directories(wisps_plasma PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wisps_plasma PRIVATE Qt5::Quick Qt5::Qml OpenGL::GL OpenGL::GLU)
target_link_options(wisps_plasma PRIVATE -Wl,--no-undefined)
# An uninstalled module is found through QML2_IMPORT_PATH=build/qml.
configure_file(packaging/plasma/qmldir ${CMAKE_BINARY_DIR}/qml/org/example/wisps/qmldir COPYONLY)

# Where this Qt finds QML modules, under the install prefix: Debian's is
# lib/<multiarch>/qt5/qml below /usr.
get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
execute_process(COMMAND ${qmake} -query QT_INSTALL_QML OUTPUT_VARIABLE qt_qml_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "^/usr/" "" qt_qml_dir "${qt_qml_dir}")
if(qt_qml_dir STREQUAL "" OR IS_ABSOLUTE "${qt_qml_dir}")
  set(qt_qml_dir ${CMAKE_INSTALL_LIBDIR}/qt5/qml)
endif()
set(WISPS_QML_DIR ${qt_qml_dir} CACHE PATH "Where Qt 5 finds QML modules, below the prefix")
install(TARGETS wisps_plasma LIBRARY DESTINATION ${WISPS_QML_DIR}/org/example/wisps)
install(FILES packaging/plasma/qmldir DESTINATION ${WISPS_QML_DIR}/org/example/wisps)
# Plasma finds wallpapers in share/plasma/wallpapers, by their Id.
install(DIRECTORY packaging/plasma/wallpaper/ DESTINATION ${CMAKE_INSTALL_DATADIR}/plasma/wallpapers/org.example.wisps.wallpaper)
install(FILES ${CMAKE_BINARY_DIR}/icons/256x256/wisps.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/plasma/wallpapers/org.example.wisps.wallpaper/contents/images RENAME wisps.png)
configure_file(packaging/plasma/org.example.wisps.wallpaper.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/org.example.wisps.wallpaper.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/org.example.wisps.wallpaper.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
