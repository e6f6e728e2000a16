# Every test executable is one CTest entry (a Wine start costs a second or more),
# and every entry has a time-out so nothing can hang a run.
set(KALDE_TEST_TIMEOUT 300)
# Each target's tree runs its own suites; their names say which target (win64_unit, win32_unit).
# Those that run Windows programs carry the label "wine": on a machine that cannot run 32-bit
# programs only the win32 checks without it run.
# Checks that do not depend on the target run once, in the win64 tree, under plain names.
set(KALDE_TEST_PREFIX ${KALDE_TARGET}_)
if(KALDE_TARGET STREQUAL "win64")
  set(KALDE_RUN_TARGET_FREE_CHECKS ON)
else()
  set(KALDE_RUN_TARGET_FREE_CHECKS OFF)
endif()

# Popups are answered automatically in every test unless a test asks for the real one.
function(kalde_add_wine_test name target)
  set(name ${KALDE_TEST_PREFIX}${name})
  add_test(NAME ${name} COMMAND ${target} ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${KALDE_TEST_TIMEOUT} LABELS wine
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    ENVIRONMENT "KALDE_TEST_POPUP_ANSWER=ok")
endfunction()

# A tiny program the harness tests start in temporary game folders.
add_executable(kalde_probe ${CMAKE_SOURCE_DIR}/tests/probe/probe_main.cpp)

# Contract layouts: the static_asserts run in every build of both targets.
file(GLOB KALDE_CONTRACT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/contracts/*.c ${CMAKE_SOURCE_DIR}/tests/contracts/*.cpp)
if(KALDE_CONTRACT_SOURCES)
  add_library(kalde_contract_asserts OBJECT ${KALDE_CONTRACT_SOURCES})
  target_include_directories(kalde_contract_asserts PRIVATE ${CMAKE_SOURCE_DIR}/src/include)
endif()
if(KALDE_RUN_TARGET_FREE_CHECKS AND EXISTS ${CMAKE_SOURCE_DIR}/tests/contracts/check_msvc_layout.sh)
  add_test(NAME contract_layout_msvc COMMAND bash ${CMAKE_SOURCE_DIR}/tests/contracts/check_msvc_layout.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(contract_layout_msvc PROPERTIES TIMEOUT 120)
endif()

# No binary may need a compiler runtime DLL beside it.
add_test(NAME ${KALDE_TEST_PREFIX}static_runtime COMMAND bash ${CMAKE_SOURCE_DIR}/tests/contracts/check_static_runtime.sh
  ${CMAKE_BINARY_DIR}/bin ${KALDE_TRIPLE}-objdump)
set_tests_properties(${KALDE_TEST_PREFIX}static_runtime PROPERTIES TIMEOUT 60)

# The modules free of the host, built natively under ASan and UBSan: every kept fuzz finding
# replays through its loader, then their unit tests run (the first run compiles everything,
# later ones only what changed).
if(KALDE_RUN_TARGET_FREE_CHECKS)
  add_test(NAME native_sanitizers COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh check)
  set_tests_properties(native_sanitizers PROPERTIES TIMEOUT 900)
endif()

# Fixture libraries, built from the contract headers only, as an outside game or plug-in would be.
file(GLOB KALDE_FIXTURE_DIRS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/fixtures/*)
set(KALDE_FIXTURES "")
foreach(dir ${KALDE_FIXTURE_DIRS})
  if(IS_DIRECTORY ${dir})
    get_filename_component(fixture ${dir} NAME)
    file(GLOB fixture_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    if(fixture_sources)
      add_library(${fixture} SHARED ${fixture_sources})
      target_include_directories(${fixture} PRIVATE ${CMAKE_SOURCE_DIR}/src/include ${CMAKE_SOURCE_DIR}/tests/fixtures)
      list(APPEND KALDE_FIXTURES ${fixture})
    endif()
  endif()
endforeach()
# The stand-in XInput library exports its stdcall functions undecorated, as the system's does.
if(TARGET xinput_script)
  target_link_options(xinput_script PRIVATE -Wl,--kill-at)
endif()

if(NOT KALDE_HAVE_GTEST)
  return()
endif()

# Test harness: lays out temporary game folders and runs the real host in them.
file(GLOB KALDE_HARNESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/harness/*.cpp)
add_library(kalde_test_harness STATIC ${KALDE_HARNESS_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(kalde_test_harness PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src/include)
target_link_libraries(kalde_test_harness PUBLIC gtest ws2_32)

file(GLOB KALDE_UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
if(KALDE_UNIT_SOURCES)
  add_executable(kalde_unit_tests ${KALDE_UNIT_SOURCES})
  target_link_libraries(kalde_unit_tests PRIVATE kalde_hostlib inp_pad_lib kalde_test_harness gtest_main)
  target_compile_definitions(kalde_unit_tests PRIVATE KALDE_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
  kalde_add_wine_test(unit kalde_unit_tests)
endif()

file(GLOB KALDE_GFX_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/gfx/*.cpp)
if(KALDE_GFX_TEST_SOURCES)
  add_executable(gfx_d3d8_tests ${KALDE_GFX_TEST_SOURCES})
  target_link_libraries(gfx_d3d8_tests PRIVATE gfx_d3d8_lib kalde_test_harness gtest_main)
  # The tests also load the shipped DLL beside them.
  add_dependencies(gfx_d3d8_tests gfx_d3d8)
  kalde_add_wine_test(gfx_d3d8 gfx_d3d8_tests)
endif()

# The sound plug-in: decoders, mixer and plug-in object directly; the shipped DLLs loaded beside them;
# a game with sound run by the host.
# libvorbisenc makes the Ogg files the tests decode. No audio device is reachable unless a test
# sets one up.
file(GLOB KALDE_SND_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/snd/*.cpp)
if(KALDE_SND_TEST_SOURCES)
  add_executable(snd_std_tests ${KALDE_SND_TEST_SOURCES})
  target_link_libraries(snd_std_tests PRIVATE snd_std_lib kalde_test_harness ${KALDE_DEPS_DIR}/lib/libvorbisenc.a
    ${KALDE_VORBIS_LIBS} gtest_main)
  # Games run from these tests: the host, the render plug-in and the sound fixture game.
  add_dependencies(snd_std_tests snd_std snd_dev kalde_host gfx_d3d8 prog_tone_music)
  kalde_add_wine_test(snd_std snd_std_tests)
  # No audio device, even on a machine that has one: Wine's audio drivers are switched off.
  set_property(TEST ${KALDE_TEST_PREFIX}snd_std APPEND PROPERTY ENVIRONMENT
    "WINEDLLOVERRIDES=mscoree,mshtml=\\;winepulse.drv,winealsa.drv,wineoss.drv=d")
  # Sound out of a real device: a private PulseAudio server with a null sink, recorded and checked.
  add_test(NAME ${KALDE_TEST_PREFIX}snd_audio COMMAND bash ${CMAKE_SOURCE_DIR}/tests/snd/audio_recording.sh ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${KALDE_TEST_PREFIX}snd_audio PROPERTIES TIMEOUT 180 LABELS wine WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    ENVIRONMENT "KALDE_TEST_POPUP_ANSWER=ok")
endif()

file(GLOB KALDE_INTEGRATION_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/integration/*.cpp)
if(KALDE_INTEGRATION_SOURCES)
  add_executable(kalde_integration_tests ${KALDE_INTEGRATION_SOURCES})
  # libpng reads the screenshots the host saves.
  target_link_libraries(kalde_integration_tests PRIVATE kalde_test_harness gtest_main
    ${KALDE_DEPS_DIR}/lib/libpng16.a ${KALDE_DEPS_DIR}/lib/libz.a)
  add_dependencies(kalde_integration_tests kalde_host gfx_d3d8 inp_pad kalde_probe kalde_font ${KALDE_FIXTURES})
  kalde_add_wine_test(integration kalde_integration_tests)
  # Each case boots the host under Wine (seconds apiece), so the whole executable gets longer.
  set_tests_properties(${KALDE_TEST_PREFIX}integration PROPERTIES TIMEOUT 1200)
endif()

# The render plug-in's benchmark: loads gfx_d3d8.dll and d3d8.dll at run time; built, run on demand.
file(GLOB KALDE_GFX_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/gfx_bench/*.cpp)
if(KALDE_GFX_BENCH_SOURCES)
  add_executable(gfx_d3d8_bench ${KALDE_GFX_BENCH_SOURCES})
  target_include_directories(gfx_d3d8_bench PRIVATE ${CMAKE_SOURCE_DIR}/src/include)
  target_link_libraries(gfx_d3d8_bench PRIVATE user32 gdi32)
  add_dependencies(gfx_d3d8_bench gfx_d3d8)
endif()

# Frame pacing of the real host and renderer with a fixture game; run on demand, prints figures.
file(GLOB KALDE_PACING_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/pacing_bench/*.cpp)
if(KALDE_PACING_BENCH_SOURCES)
  add_executable(kalde_pacing_bench ${KALDE_PACING_BENCH_SOURCES})
  target_link_libraries(kalde_pacing_bench PRIVATE kalde_test_harness winmm)
  add_dependencies(kalde_pacing_bench kalde_host gfx_d3d8 prog_pacing)
endif()

# The sprite stress scene: a fixture game in the real host on gfx_d3d8; run on demand, prints figures.
file(GLOB KALDE_STRESS_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/stress_bench/*.cpp)
if(KALDE_STRESS_BENCH_SOURCES)
  add_executable(kalde_stress_bench ${KALDE_STRESS_BENCH_SOURCES})
  target_link_libraries(kalde_stress_bench PRIVATE kalde_test_harness)
  add_dependencies(kalde_stress_bench kalde_host gfx_d3d8 prog_sprite_stress)
endif()

# Boot time: a game in the host (timed by the prog_boot_probe fixture in front of its program)
# against a program that only opens a window and presents one Direct3D 8 frame; run on demand.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/boot_bench/boot_bench.cpp)
  add_executable(kalde_boot_bench ${CMAKE_SOURCE_DIR}/tests/boot_bench/boot_bench.cpp)
  add_executable(kalde_boot_minimal ${CMAKE_SOURCE_DIR}/tests/boot_bench/minimal_window.cpp)
  target_link_libraries(kalde_boot_minimal PRIVATE user32)
  add_dependencies(kalde_boot_bench kalde_boot_minimal kalde_host gfx_d3d8 prog_boot_probe)
endif()

# The soak run (./kalde soak): the soak game on the real host and plug-ins for minutes; on demand.
file(GLOB KALDE_SOAK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/soak/*.cpp)
if(KALDE_SOAK_SOURCES)
  add_executable(kalde_soak ${KALDE_SOAK_SOURCES})
  target_link_libraries(kalde_soak PRIVATE kalde_hostlib kalde_test_harness shell32)
  add_dependencies(kalde_soak kalde_host gfx_d3d8 snd_std prog_soak)
endif()

# The sound plug-in's benchmark: mixing cost and Ogg decode speed against libvorbisfile; run on demand.
file(GLOB KALDE_SND_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/snd_bench/*.cpp)
if(KALDE_SND_BENCH_SOURCES)
  add_executable(snd_std_bench ${KALDE_SND_BENCH_SOURCES} ${CMAKE_SOURCE_DIR}/tests/snd/sound_samples.cpp)
  target_include_directories(snd_std_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/snd)
  target_link_libraries(snd_std_bench PRIVATE snd_std_lib ${KALDE_DEPS_DIR}/lib/libvorbisenc.a ${KALDE_VORBIS_LIBS})
endif()

file(GLOB KALDE_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/bench/*.cpp)
if(KALDE_BENCH_SOURCES)
  # Benchmarks print figures; they are built with the tests but not run by CTest.
  add_executable(kalde_bench ${KALDE_BENCH_SOURCES})
  target_link_libraries(kalde_bench PRIVATE kalde_hostlib)
  # The heap meter counts every block of the program through these (tests/bench/heap_meter.cpp).
  target_link_options(kalde_bench PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free)
endif()

# Font generation from a TrueType file against FreeType directly, and the kerning scan; on demand.
file(GLOB KALDE_FONT_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/font_bench/*.cpp)
if(KALDE_FONT_BENCH_SOURCES)
  add_executable(kalde_font_bench ${KALDE_FONT_BENCH_SOURCES})
  target_link_libraries(kalde_font_bench PRIVATE kalde_hostlib)
endif()

# Benchmarks that link the host library and drive a plug-in built here; built with the tests, run
# on demand (they print figures): kalde_host_bench(TARGET FOLDER PLUGIN).
function(kalde_host_bench target folder plugin)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(sources)
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE kalde_hostlib)
    add_dependencies(${target} ${plugin})
  endif()
endfunction()

# The drawing front: the host's DrawBitmap through the kd table against gfx_d3d8's DrawQuad.
kalde_host_bench(kalde_draw_bench draw_bench gfx_d3d8)
# The bitmap registry: loading by name through the registry and the resource queues against the
# image loader alone, and the memory of many load/release cycles.
kalde_host_bench(kalde_bitmap_bench bitmap_bench gfx_recording)
# Text layout: PrintText against the same glyph quads through DrawRawQuad on gfx_d3d8.
kalde_host_bench(kalde_text_bench text_bench gfx_d3d8)

# The game maker's kit: a game made from the template, built by its own CMake project for both
# targets and run here (template_game_test.cpp); the guide's snippets match their sources; the SDK
# archive holds what it lists and its headers compile alone and keep their MSVC layouts.
file(GLOB KALDE_KIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/kit/*.cpp)
if(KALDE_KIT_TEST_SOURCES)
  add_executable(kalde_kit_tests ${KALDE_KIT_TEST_SOURCES})
  target_link_libraries(kalde_kit_tests PRIVATE kalde_test_harness gtest_main)
  add_dependencies(kalde_kit_tests kalde_host gfx_d3d8 kalde_template_res)
  add_test(NAME ${KALDE_TEST_PREFIX}kit COMMAND bash ${CMAKE_SOURCE_DIR}/tests/kit/kit_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(${KALDE_TEST_PREFIX}kit PROPERTIES TIMEOUT 300 LABELS wine ENVIRONMENT "KALDE_TEST_POPUP_ANSWER=ok")
endif()
include(cmake/KaldeMsvcAbi.cmake)
