# Every list of sources and of tests, once; each build takes the lists it
# needs (CMakeLists.txt for Linux, cmake/windows.cmake, cmake/web.cmake).

# The portable core: shell, simulation and rendering. It reaches the OS only
# through platform/os.h and platform/opengl.h.
set(WISPS_CORE_SOURCES
  base/random.cpp
  base/clock.cpp
  base/allocation.cpp
  shell/saver_state.cpp
  shell/saver_proc.cpp
  shell/drawing_surface.cpp
  shell/preset_table.cpp
  shell/scene.cpp
  shell/frame_cycle.cpp
  shell/swirl_step.cpp
  sim/swirl.cpp
  sim/plane_turns.cpp
  sim/closed_path.cpp
  sim/attractor.cpp
  sim/emitter.cpp
  sim/puff_store.cpp
  sim/puff_motion.cpp
  sim/puff_motion_scalar.cpp
  render/puff_texture.cpp
  render/puff_drawing.cpp
)

# Host logic every build shares, Windows included.
set(WISPS_COMMON_SOURCES
  platform/common/close_rules.cpp
  platform/common/saver_clock.cpp
  platform/common/virtual_clock.cpp
  platform/common/motion_choice.cpp
  platform/common/draw_digest.cpp
  platform/common/shared_state.cpp
)

# The project's Win32 names and what every host without Windows shares,
# the browser's included.
set(WISPS_NON_WINDOWS_SOURCES
  platform/non_windows/win32_names.cpp
  platform/non_windows/saver_window.cpp
  platform/non_windows/tick_schedule.cpp
  platform/non_windows/saver_rebuild.cpp
  platform/non_windows/visibility.cpp
  platform/non_windows/message_text.cpp
  platform/non_windows/run_settings.cpp
  platform/non_windows/frame_pace.cpp
  platform/non_windows/power_rules.cpp
)

# What the native Linux hosts share beyond that: the real clocks, stop
# signals, the watched GL calls and the EGL and readback helpers.
set(WISPS_NATIVE_POSIX_SOURCES
  platform/non_windows/real_clocks.cpp
  platform/non_windows/process_id.cpp
  platform/non_windows/stop_signals.cpp
  platform/non_windows/child_processes.cpp
  platform/non_windows/idle_loop.cpp
  platform/non_windows/gl_calls.cpp
  platform/non_windows/gl_readback.cpp
  platform/non_windows/kept_picture.cpp
  platform/non_windows/tick_loop.cpp
  platform/non_windows/pause_sources.cpp
  platform/non_windows/power_source.cpp
  platform/non_windows/egl_configs.cpp
  platform/non_windows/egl_context.cpp
)

set(WISPS_HEADLESS_SOURCES
  platform/headless/surfaceless_backend.cpp
  platform/headless/png_writer.cpp
  platform/headless/path_parts.cpp
  platform/headless/output_record.cpp
  platform/headless/kill_point.cpp
  platform/headless/move_marker.cpp
  platform/headless/output_file.cpp
  platform/headless/replacement_file.cpp
  platform/headless/output_stream.cpp
  platform/headless/output_placing.cpp
  platform/headless/frame_sequence.cpp
  platform/headless/webp_writer.cpp
  platform/headless/headless_options.cpp
  platform/headless/headless_host.cpp
)

set(WISPS_X11_SOURCES
  platform/x11/window_ids.cpp
  platform/x11/x11_display.cpp
  platform/x11/glx_backend.cpp
  platform/x11/x11_windows.cpp
  platform/x11/screen_power.cpp
  platform/x11/monitors.cpp
  platform/x11/monitor_processes.cpp
  platform/x11/monitor_takeover.cpp
  platform/x11/window_icon.cpp
  platform/x11/window_manners.cpp
  platform/x11/window_following.cpp
  platform/x11/monitor_following.cpp
  platform/x11/x11_events.cpp
  platform/x11/x11_tick_loop.cpp
  platform/x11/x11_host.cpp
  platform/x11/idle_time.cpp
  platform/x11/idle_host.cpp
)

set(WISPS_WAYLAND_SOURCES
  platform/wayland/wayland_globals.cpp
  platform/wayland/wayland_seat.cpp
  platform/wayland/egl_wayland_backend.cpp
  platform/wayland/output_processes.cpp
  platform/wayland/pointer_reference.cpp
  platform/wayland/output_scale.cpp
  platform/wayland/focus_handover.cpp
  platform/wayland/saver_surface.cpp
  platform/wayland/surface_roles.cpp
  platform/wayland/host_state.cpp
  platform/wayland/host_loop.cpp
  platform/wayland/wayland_host.cpp
  platform/wayland/sway_ipc.cpp
  platform/wayland/covered_outputs.cpp
  platform/wayland/kwin_windows.cpp
  platform/wayland/idle_watch.cpp
  platform/wayland/idle_saver.cpp
)

# The `wisps` program's command line, which picks one of the hosts above.
set(WISPS_LINUX_SOURCES
  platform/linux/command_line.cpp
  platform/linux/gnome_background.cpp
  platform/linux/session_bus.cpp
  platform/linux/savers_in_charge.cpp
  platform/linux/idle_instance.cpp
  platform/linux/gnome_idle.cpp
)

set(WISPS_WEB_SOURCES
  platform/web/real_clocks.cpp
  platform/web/page_identity.cpp
  platform/web/web_gl_layer.cpp
  platform/web/webgl_program.cpp
  platform/web/web_mipmaps.cpp
  platform/web/box_mipmaps.cpp
  platform/web/webgl_backend.cpp
  platform/web/page_settings.cpp
)

# The page's program: linked into it directly, for emscripten takes an
# EM_JS function's body from an object the program links, not from one a
# library would only pull in by name.
set(WISPS_WEB_PAGE_SOURCES
  platform/web/web_host.cpp
  platform/web/page_loop.cpp
  platform/web/page_script.cpp
)

set(WISPS_WIN32_SOURCES
  platform/win32/saver_switches.cpp
  platform/win32/saver_library.cpp
  platform/win32/real_clocks.cpp
)

# The parsers of outside input, which the fuzz targets drive.
set(WISPS_PARSER_SOURCES
  platform/linux/command_line.cpp
  platform/linux/gnome_background.cpp
  platform/x11/window_ids.cpp
  platform/headless/headless_options.cpp
  platform/non_windows/run_settings.cpp
  platform/non_windows/frame_pace.cpp
  platform/non_windows/message_text.cpp
  platform/win32/saver_switches.cpp
)

# The core's unit tests that the Windows build compiles and Wine runs too:
# the 32-bit build must compute what the Linux build computes.
set(WISPS_PORTABLE_TESTS
  saver_switches_test close_rules_test saver_clock_test random_test attractor_test emitter_test
  swirl_test puff_store_test puff_texture_test puff_drawing_test frame_cycle_test
  preset_table_test picture_test allocation_sweep_test motion_paths_test frame_allocation_test
)

# The Plasma wallpaper's item, inside plasmashell (cmake/plasma.cmake).
set(WISPS_PLASMA_SOURCES
  platform/plasma/qt_backend.cpp
  platform/plasma/frame_state.cpp
  platform/plasma/item_frame.cpp
  platform/plasma/saver_item.cpp
  platform/plasma/saver_plugin.cpp
)
