# The browser build (emcmake cmake): the core with the project's WebGL layer
# and page host as wisps.js, the WebAssembly inside it (so a page opened
# from a file needs no fetch), and sim_trace.js for node, which must print
# what the native sim_trace prints.
# Math calls are not folded at compile time (-fno-builtin): em++ would fold
# them with the build machine's library, not the one that runs.
add_compile_options(-fno-builtin)
add_library(wisps_web_core STATIC ${WISPS_CORE_SOURCES} ${WISPS_COMMON_SOURCES}
  ${WISPS_NON_WINDOWS_SOURCES} ${WISPS_WEB_SOURCES})
target_include_directories(wisps_web_core PUBLIC ${CMAKE_SOURCE_DIR})

add_executable(wisps_web ${WISPS_WEB_PAGE_SOURCES})
set_target_properties(wisps_web PROPERTIES OUTPUT_NAME wisps SUFFIX .js)
target_link_libraries(wisps_web PRIVATE wisps_web_core)
target_link_options(wisps_web PRIVATE -sENVIRONMENT=web -sMAX_WEBGL_VERSION=1
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=0
  -sSINGLE_FILE=1)

add_executable(sim_trace_web tests/tools/sim_trace.cpp)
set_target_properties(sim_trace_web PROPERTIES OUTPUT_NAME sim_trace SUFFIX .js)
target_link_libraries(sim_trace_web PRIVATE wisps_web_core)
target_link_options(sim_trace_web PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1)
