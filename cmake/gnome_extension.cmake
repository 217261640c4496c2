# GNOME Shell extensions: GNOME 45 and later load only ES modules, GNOME 43
# only 'imports', so an extension is built in its Shell's form: that form's
# head (packaging/gnome-shell/imports.js.in or modules.js.in), then the
# bodies, which are the same for both.

# The Shell's major version, from gnome-shell when it is installed, else
# from the Debian release (12 has 43, 13 has 48).
if(NOT WISPS_GNOME_SHELL)
  find_program(WISPS_GNOME_SHELL_PROGRAM gnome-shell)
  set(found "")
  if(WISPS_GNOME_SHELL_PROGRAM)
    execute_process(COMMAND ${WISPS_GNOME_SHELL_PROGRAM} --version
                    OUTPUT_VARIABLE said ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND said MATCHES "GNOME Shell ([0-9]+)")
      set(found ${CMAKE_MATCH_1})
    endif()
  endif()
  if(NOT found)
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/debian-release
                    OUTPUT_VARIABLE release OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(release STREQUAL "bookworm")
      set(found 43)
    else()
      set(found 48)
    endif()
  endif()
  set(WISPS_GNOME_SHELL ${found} CACHE STRING
      "GNOME Shell major version the extension is built for (43, or 48 for ES modules)")
endif()
message(STATUS "GNOME Shell extension for GNOME ${WISPS_GNOME_SHELL}")

# wisps_gnome_extension_template(OUT CLASS BODY...): OUT, a template for
# configure_file(@ONLY), holds the head of WISPS_GNOME_SHELL's form starting
# the body's class CLASS, then each BODY.
function(wisps_gnome_extension_template out class)
  if(WISPS_GNOME_SHELL LESS 45)
    set(head ${CMAKE_SOURCE_DIR}/packaging/gnome-shell/imports.js.in)
  else()
    set(head ${CMAKE_SOURCE_DIR}/packaging/gnome-shell/modules.js.in)
  endif()
  file(READ ${head} text)
  string(REPLACE "@WISPS_EXTENSION_CLASS@" "${class}" text "${text}")
  foreach(body ${ARGN})
    file(READ ${body} part)
    string(APPEND text "\n${part}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${head} ${ARGN})
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL text)  # unchanged, nothing made from it is made again
    file(WRITE ${out} "${text}")
  endif()
endfunction()
