# The game maker's kit, made with every build:
# - the new-game template's picture and font, drawn on the build machine by our own generators
#   (the picture pixel by pixel, the font rasterised from Debian's DejaVu Sans like the built-in
#   font), into generated/template_res; `./kalde new` and `./kalde sdk` copy them from there;
# - the guide's examples, compiled for this target as a program library would be, so a snippet
#   that stops compiling breaks the build.
set(_template_res ${CMAKE_BINARY_DIR}/generated/template_res)
set(_sprite_generator ${CMAKE_BINARY_DIR}/generated/make_template_sprite)
set(_sprite_source ${CMAKE_SOURCE_DIR}/generators/template_art/make_template_sprite.cpp)
add_custom_command(
  OUTPUT ${_template_res}/sprites/hero.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_template_res}/sprites
  COMMAND ${KALDE_BUILD_CXX} -O1 -std=c++17 ${_sprite_source} -lpng -o ${_sprite_generator}
  COMMAND ${_sprite_generator} ${_template_res}/sprites/hero.png
  DEPENDS ${_sprite_source}
  COMMENT "Drawing the template's sprite"
  VERBATIM)
# The built-in font's generator (KaldeBuiltinFont.cmake) is built by the rule of its output.
add_custom_command(
  OUTPUT ${_template_res}/fonts/title.mft
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_template_res}/fonts
  COMMAND ${_font_generator} /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 24 ${_template_res}/fonts/title.mft
  DEPENDS ${_font_dir}/builtin_font_data.cpp
  COMMENT "Generating the template's font"
  VERBATIM)
add_custom_target(kalde_template_res ALL DEPENDS ${_template_res}/sprites/hero.png ${_template_res}/fonts/title.mft)

file(GLOB KALDE_GUIDE_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/examples/*.cpp)
if(KALDE_GUIDE_EXAMPLES)
  add_library(kalde_guide_examples SHARED ${KALDE_GUIDE_EXAMPLES})
  target_include_directories(kalde_guide_examples PRIVATE ${CMAKE_SOURCE_DIR}/src/include)
  target_compile_options(kalde_guide_examples PRIVATE -Wextra -Werror)
endif()
