# wisps.scr: the core with the project's own screen saver library, on the
# real Win32 and WGL API. Statically linked, so it imports system DLLs only.
set(WISPS_MANIFEST ${CMAKE_SOURCE_DIR}/platform/win32/wisps.manifest)
configure_file(platform/win32/wisps.rc.in ${CMAKE_BINARY_DIR}/wisps.rc @ONLY)

set(WISPS_WINDOWS_LIBRARIES opengl32 glu32 gdi32 user32 imm32)
set(WISPS_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

add_library(wisps_windows_core STATIC
  ${WISPS_CORE_SOURCES}
  ${WISPS_COMMON_SOURCES}
  ${WISPS_WIN32_SOURCES}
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
add_executable(scr_probe tests/hosts/wine/scr_probe.cpp)
target_compile_definitions(scr_probe PRIVATE WIN32_LEAN_AND_MEAN)
target_link_libraries(scr_probe PRIVATE user32 gdi32 version)
target_link_options(scr_probe PRIVATE ${WISPS_STATIC_RUNTIME})

# The core's unit tests, built with the same toolchain and run under Wine:
# the 32-bit build must compute what the Linux build computes.
if(WISPS_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_library(wisps_windows_test_support STATIC
    tests/support/process_state.cpp tests/hosts/wine/test_surface_win32.cpp)
  target_include_directories(wisps_windows_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(wisps_windows_test_support PUBLIC wisps_windows_core gtest gtest_main)
  add_executable(sim_trace tests/tools/sim_trace.cpp)
  target_link_libraries(sim_trace PRIVATE wisps_windows_core)
  target_link_options(sim_trace PRIVATE ${WISPS_STATIC_RUNTIME})
  foreach(name IN LISTS WISPS_PORTABLE_TESTS)
    add_executable(${name} tests/unit/${name}.cpp)
    target_link_libraries(${name} PRIVATE wisps_windows_test_support)
    target_link_options(${name} PRIVATE ${WISPS_STATIC_RUNTIME})
  endforeach()
endif()

# The release artefacts beside wisps.scr: the setup program (NSIS, when
# makensis is there) and a zip for those who right-click "Install". Both come
# out byte for byte the same from the same source: wisps.scr's PE time stamp
# and every date inside are the changelog's (SOURCE_DATE_EPOCH), and the zip
# gets fixed order, permissions and times.
set_property(TARGET wisps_scr PROPERTY RULE_LAUNCH_LINK
  "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${WISPS_SOURCE_DATE_EPOCH}")
set(WISPS_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
find_program(MAKENSIS makensis)
set(WISPS_SETUP ${CMAKE_BINARY_DIR}/wisps-${PROJECT_VERSION}-setup.exe)
set(WISPS_ZIP ${CMAKE_BINARY_DIR}/wisps-${PROJECT_VERSION}-windows.zip)
if(MAKENSIS)
  add_custom_command(OUTPUT ${WISPS_SETUP}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${WISPS_SOURCE_DATE_EPOCH}
            ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSCR=$<TARGET_FILE:wisps_scr>
            -DLICENSE=${WISPS_LICENSE} -DOUT=${WISPS_SETUP} ${CMAKE_SOURCE_DIR}/packaging/windows/wisps.nsi
    DEPENDS wisps_scr ${CMAKE_SOURCE_DIR}/packaging/windows/wisps.nsi ${WISPS_LICENSE}
    COMMENT "makensis wisps-${PROJECT_VERSION}-setup.exe")
  add_custom_target(wisps_setup ALL DEPENDS ${WISPS_SETUP})
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${WISPS_ZIP}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/windows_zip.py ${WISPS_ZIP} ${WISPS_SOURCE_DATE_EPOCH}
          wisps.scr=$<TARGET_FILE:wisps_scr> README.txt=${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
          LICENSE.txt=${WISPS_LICENSE}
  DEPENDS wisps_scr ${CMAKE_SOURCE_DIR}/cmake/windows_zip.py ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
          ${WISPS_LICENSE}
  COMMENT "zip wisps-${PROJECT_VERSION}-windows.zip")
add_custom_target(wisps_zip ALL DEPENDS ${WISPS_ZIP})
