# wayland_protocol(VAR NAME XML): has wayland-scanner write NAME's client
# header and glue code into build/protocols/, and appends both files to VAR.
# Exactly one target may list them: make gives every target that lists a
# generated file a rule of its own, and two of them running at once rewrite
# the header while a third compiles against it.
function(wayland_protocol var name xml)
  set(out ${CMAKE_BINARY_DIR}/protocols)
  file(MAKE_DIRECTORY ${out})
  add_custom_command(
    OUTPUT ${out}/${name}-client-protocol.h ${out}/${name}-protocol.c
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${out}/${name}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${out}/${name}-protocol.c
    # An argument called "namespace" (layer-shell's) is no name in C++.
    COMMAND sed -i "s/\\bnamespace\\b/name_space/g" ${out}/${name}-client-protocol.h
    DEPENDS ${xml}
    COMMENT "wayland-scanner ${name}"
    VERBATIM)
  set(${var} ${${var}} ${out}/${name}-client-protocol.h ${out}/${name}-protocol.c PARENT_SCOPE)
endfunction()

# wlroots' layer-shell is in no Debian package of protocols; it comes with
# the sources of a Rust crate, read from where that installs them: Debian
# 12's wayland-protocols crate (librust-wayland-protocols-dev), Debian 13's
# wayland-protocols-wlr (librust-wayland-protocols-wlr-dev): the one pattern
# finds both.
file(GLOB found
  /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable/wlr-layer-shell-unstable-v1.xml)
if(found)
  list(SORT found)
  list(GET found -1 WLR_LAYER_SHELL_XML)
else()
  message(FATAL_ERROR "wlr-layer-shell-unstable-v1.xml not found: install librust-wayland-protocols-dev (Debian 12) or librust-wayland-protocols-wlr-dev (Debian 13)")
endif()

# KDE's idle notice (org_kde_kwin_idle), which sway 1.7 and KWin offer, comes
# with plasma-wayland-protocols.
find_file(KDE_IDLE_XML idle.xml PATHS /usr/share/plasma-wayland-protocols NO_DEFAULT_PATH)
if(NOT KDE_IDLE_XML)
  message(FATAL_ERROR "plasma-wayland-protocols' idle.xml not found: install plasma-wayland-protocols")
endif()

# KWin's window list and virtual desktops (the wallpaper's pause on KWin),
# from the same package.
find_file(KDE_WINDOW_MANAGEMENT_XML plasma-window-management.xml PATHS /usr/share/plasma-wayland-protocols
          NO_DEFAULT_PATH)
find_file(KDE_VIRTUAL_DESKTOP_XML plasma-virtual-desktop.xml PATHS /usr/share/plasma-wayland-protocols
          NO_DEFAULT_PATH)
if(NOT KDE_WINDOW_MANAGEMENT_XML OR NOT KDE_VIRTUAL_DESKTOP_XML)
  message(FATAL_ERROR "plasma-wayland-protocols' plasma-window-management.xml or plasma-virtual-desktop.xml not found: install plasma-wayland-protocols")
endif()
