# wisps.scr: the core with the project's own screen saver library, on the
# real Win32 and WGL API. Statically linked, so it imports system DLLs only.
set(WISPS_MANIFEST ${CMAKE_SOURCE_DIR}/platform/win32/wisps.manifest)
configure_file(platform/win32/wisps.rc.in ${CMAKE_BINARY_DIR}/wisps.rc @ONLY)

set(WISPS_WINDOWS_LIBRARIES opengl32 glu32 gdi32 user32 imm32)
set(WISPS_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

add_library(wisps_windows_core STATIC
  ${WISPS_CORE_SOURCES}
  platform/close_rules.cpp
  platform/win32/saver_switches.cpp
  platform/win32/saver_library.cpp
  platform/win32/wall_clock.cpp
)
target_include_directories(wisps_windows_core PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(wisps_windows_core PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(wisps_windows_core PUBLIC ${WISPS_WINDOWS_LIBRARIES})

add_executable(wisps_scr WIN32 platform/win32/win_main.cpp ${CMAKE_BINARY_DIR}/wisps.rc)
set_target_properties(wisps_scr PROPERTIES OUTPUT_NAME wisps SUFFIX .scr)
target_link_libraries(wisps_scr PRIVATE wisps_windows_core)
target_link_options(wisps_scr PRIVATE ${WISPS_STATIC_RUNTIME}
  -Wl,--major-subsystem-version,5 -Wl,--minor-subsystem-version,1)
set_property(SOURCE ${CMAKE_BINARY_DIR}/wisps.rc APPEND PROPERTY OBJECT_DEPENDS ${WISPS_MANIFEST})

# The Wine tests' helper: reads the saver's resources and hosts its preview.
add_executable(scr_probe tests/win32/scr_probe.cpp)
target_compile_definitions(scr_probe PRIVATE WIN32_LEAN_AND_MEAN)
target_link_libraries(scr_probe PRIVATE user32 gdi32 version)
target_link_options(scr_probe PRIVATE ${WISPS_STATIC_RUNTIME})
