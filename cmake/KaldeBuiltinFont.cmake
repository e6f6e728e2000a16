# The engine's built-in font, made at build time: a small generator, compiled for the build
# machine with the engine's own font writer, rasterises Debian's DejaVu Sans Mono (a freely
# licensed font, package fonts-dejavu-core) with the build machine's FreeType and prints the
# font file as a C++ byte array that the host compiles in.
find_program(KALDE_BUILD_CXX NAMES c++ g++ clang++ REQUIRED)
set(KALDE_BUILTIN_FONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
set(KALDE_BUILTIN_FONT_PIXELS 12)

set(_font_dir ${CMAKE_BINARY_DIR}/generated)
set(_font_generator ${_font_dir}/make_builtin_font)
set(_font_generator_sources
  ${CMAKE_SOURCE_DIR}/generators/builtin_font/make_builtin_font.cpp
  ${CMAKE_SOURCE_DIR}/src/host/font/font_file_format.cpp
  ${CMAKE_SOURCE_DIR}/src/host/font/font_records.cpp
  ${CMAKE_SOURCE_DIR}/src/host/image/image_memory.cpp)
add_custom_command(
  OUTPUT ${_font_dir}/builtin_font_data.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_font_dir}
  COMMAND ${KALDE_BUILD_CXX} -O1 -std=c++17 -I${CMAKE_SOURCE_DIR}/src/host -I${CMAKE_SOURCE_DIR}/src/include
          -I/usr/include/freetype2 ${_font_generator_sources} -lfreetype -o ${_font_generator}
  COMMAND ${_font_generator} ${KALDE_BUILTIN_FONT_SOURCE} ${KALDE_BUILTIN_FONT_PIXELS}
          ${_font_dir}/builtin_font_data.cpp
  DEPENDS ${_font_generator_sources} ${CMAKE_SOURCE_DIR}/src/host/font/font_file_format.h
          ${CMAKE_SOURCE_DIR}/src/host/font/font_records.h ${CMAKE_SOURCE_DIR}/src/include/kalde/resources.h
  COMMENT "Generating the built-in font"
  VERBATIM)
target_sources(kalde_hostlib PRIVATE ${_font_dir}/builtin_font_data.cpp)
