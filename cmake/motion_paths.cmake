# Adds the vector motion sources for this processor to WISPS_CORE_SOURCES
# and says which are there (WISPS_MOTION_DEFINITIONS).
set(WISPS_MOTION_DEFINITIONS "")
if(NOT EMSCRIPTEN AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86|x86)$")
  list(APPEND WISPS_CORE_SOURCES sim/puff_motion_sse2.cpp)
  set_source_files_properties(sim/puff_motion_sse2.cpp PROPERTIES COMPILE_OPTIONS "-msse2")
  list(APPEND WISPS_MOTION_DEFINITIONS WISPS_MOTION_SSE2)
  if(NOT WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    list(APPEND WISPS_CORE_SOURCES sim/puff_motion_avx2.cpp sim/puff_motion_avx512.cpp)
    set_source_files_properties(sim/puff_motion_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
    set_source_files_properties(sim/puff_motion_avx512.cpp PROPERTIES
      COMPILE_OPTIONS "-mavx512f;-mavx512vl;-mavx512dq")
    list(APPEND WISPS_MOTION_DEFINITIONS WISPS_MOTION_AVX)
  endif()
endif()
set_source_files_properties(sim/puff_motion.cpp PROPERTIES
  COMPILE_DEFINITIONS "${WISPS_MOTION_DEFINITIONS}")
