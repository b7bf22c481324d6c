# Every outside library comes from Debian's packages (scripts/bootstrap installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui stb)
find_package(GTest)
find_package(benchmark)

# Dear ImGui's SDL2 and OpenGL 3 backends ship as sources in the package's documentation.
set(IMGUI_BACKENDS_DIR /usr/share/doc/libimgui-dev/examples/backends)
if(EXISTS ${IMGUI_BACKENDS_DIR}/imgui_impl_sdl.cpp)
  add_library(imgui_backends STATIC
    ${IMGUI_BACKENDS_DIR}/imgui_impl_sdl.cpp
    ${IMGUI_BACKENDS_DIR}/imgui_impl_opengl3.cpp)
  target_include_directories(imgui_backends PUBLIC ${IMGUI_BACKENDS_DIR} /usr/include/imgui /usr/include/imgui/backends)
  target_link_libraries(imgui_backends PUBLIC PkgConfig::IMGUI PkgConfig::SDL2 OpenGL::OpenGL)
  target_compile_options(imgui_backends PRIVATE -w)
  # The package's OpenGL loader walks its function table one past its declared end (a
  # union over the table); the undefined-behaviour checker would stop every window there,
  # in the sanitizer build and in the fuzz build alike.
  if(VEXO_SANITIZE OR VEXO_FUZZ)
    target_compile_options(imgui_backends PRIVATE -fno-sanitize=undefined)
  endif()
endif()
