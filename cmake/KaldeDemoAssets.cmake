# The demo game's generated resources (animation frames, the lit plate's pictures, sounds, music), made on the build machine
# into build/<target>/demo_game; `./kalde demo` and the demo test lay them beside demo/game. The
# TrueType files its fonts are generated from come from Debian's fonts-dejavu-core, as the
# built-in font's does.
set(_assets_dir ${CMAKE_BINARY_DIR}/demo_game)
set(_assets_generator ${CMAKE_BINARY_DIR}/generated/make_demo_assets)
set(_assets_source ${CMAKE_SOURCE_DIR}/generators/demo_assets/make_demo_assets.cpp)
add_custom_command(
  OUTPUT ${_assets_dir}/music/loop.wav
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${KALDE_BUILD_CXX} -O1 -std=c++17 ${_assets_source} -lpng -lz -o ${_assets_generator}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_assets_dir}
  COMMAND ${_assets_generator} ${_assets_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_assets_dir}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
          /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf ${_assets_dir}/fonts/
  DEPENDS ${_assets_source} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Generating the demo game's frames, sounds and music"
  VERBATIM)
add_custom_target(kalde_demo_assets ALL DEPENDS ${_assets_dir}/music/loop.wav)
