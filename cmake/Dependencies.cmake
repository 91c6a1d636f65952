# Native libraries as packaged by Debian 12 (tools/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED CONFIG)
if(ORRA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORRA_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Device-facing engine back ends.
find_package(SDL2 2.26 REQUIRED CONFIG)                     # SDL2::SDL2
pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2)     # PkgConfig::GLES (CMake 3.25's FindOpenGL has no GLES)
find_package(OpenGL REQUIRED COMPONENTS EGL)                # OpenGL::EGL
find_package(Freetype REQUIRED)                             # Freetype::Freetype
find_package(CURL REQUIRED)                                 # CURL::libcurl
# Bullet's own CMake config sets a relative include path: use its pkg-config file instead.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)   # PkgConfig::BULLET
# Sound files are read from memory: WAV by libsndfile through its virtual I/O, OGG Vorbis by
# libvorbisfile through its callbacks.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile) # PkgConfig::SNDFILE
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile) # PkgConfig::VORBISFILE
pkg_check_modules(STB REQUIRED stb)                         # stb headers; libstb holds the implementations
add_library(stb_lib INTERFACE)
target_include_directories(stb_lib SYSTEM INTERFACE ${STB_INCLUDE_DIRS})
target_link_libraries(stb_lib INTERFACE ${STB_LINK_LIBRARIES})
# Recast/Detour ships neither a CMake config nor a pkg-config file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
  add_library(recast::${lib} UNKNOWN IMPORTED)
  set_target_properties(recast::${lib} PROPERTIES
    IMPORTED_LOCATION "${RECAST_${lib}_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${RECAST_INCLUDE_DIR}")
endforeach()
set_property(TARGET recast::DetourCrowd recast::DetourTileCache APPEND PROPERTY INTERFACE_LINK_LIBRARIES recast::Detour)
