#!/bin/bash
# Native fuzzing of the loaders of outside data (clang, libFuzzer, ASan and UBSan).
#   scripts/fuzz.sh run [SECONDS [TARGET...]]
#                                   build, seed and run every target (or the named ones) for
#                                   SECONDS each (default 60)
#   scripts/fuzz.sh list            name the targets
#   scripts/fuzz.sh replay          build and replay the kept regression inputs
#   scripts/fuzz.sh check           replay, then the unit tests of the pure modules, natively under
#                                   the same sanitizers (the test suite runs this)
# Targets build in build/fuzz; their corpora grow in build/fuzz/corpus/TARGET; a finding is
# saved in build/fuzz/findings/TARGET. Kept regression inputs live in tests/fuzz/regressions.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
regressions="$root/tests/fuzz/regressions"

# target: main source, extra flags, modules it needs beyond the common ones.
targets=(xml config pak png jpeg tga bms mft fontdesc fontstrings sound sound_stream http cache_name)
declare -A target_source=(
  [xml]=xml_fuzz.cpp [config]=config_fuzz.cpp [pak]=pak_fuzz.cpp [png]=image_fuzz.cpp
  [jpeg]=image_fuzz.cpp [tga]=image_fuzz.cpp [bms]=bms_fuzz.cpp [mft]=mft_fuzz.cpp
  [sound]=sound_fuzz.cpp [sound_stream]=sound_stream_fuzz.cpp [http]=http_fuzz.cpp [fontdesc]=font_description_fuzz.cpp
  [fontstrings]=font_strings_fuzz.cpp [cache_name]=cache_name_fuzz.cpp)
declare -A target_flags=(
  [png]='-DFUZZ_IMAGE_NAME="fuzz.png"' [jpeg]='-DFUZZ_IMAGE_NAME="fuzz.jpg"'
  [tga]='-DFUZZ_IMAGE_NAME="fuzz.tga"')
# Inputs up to 64 KB, except where the seeds are larger (".mft" versions 4 and 5 hold a 64 KB
# kerning table).
declare -A target_max_len=([mft]=131072)

# The pure modules, compiled once; every target links the same object set.
modules=(
  data/xml_reader.cpp data/data_source.cpp data/dataman.cpp data/platform_ids.cpp
  core/config.cpp core/config_keys.cpp core/config_values.cpp
  fs/pak_directory.cpp fs/pak_writer.cpp fs/pak_opener.cpp fs/path_syntax.cpp
  data/http_message.cpp fs/http_cache_name.cpp
  image/image_loader.cpp image/image_memory.cpp image/png_codec.cpp image/jpeg_codec.cpp
  image/tga_codec.cpp image/bitmap_sequence_file.cpp image/atlas_packer.cpp
  image/duplicate_frames.cpp
  font/font_file_format.cpp font/font_records.cpp font/text_layout.cpp font/text_codes.cpp
  font/font_generation.cpp font/font_bitmap_glyphs.cpp font/font_kerning.cpp font/font_strings.cpp
  font/font_truetype.cpp
  image/image_resize.cpp
  ../plugins/snd_std/byte_source.cpp ../plugins/snd_std/audio_decoder.cpp
  ../plugins/snd_std/wav_decoder.cpp ../plugins/snd_std/ogg_decoder.cpp
  ../plugins/snd_std/pcm_sound.cpp ../plugins/snd_std/music_stream.cpp)

cxx=(clang++ -std=c++17 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined
     -fno-sanitize-recover=undefined -Wno-ignored-attributes -I"$root/src/host" -I"$root/src/include" -I"$root/src/plugins"
     -I"$root/tests/fuzz" -I"$root/tests" -I/usr/include/freetype2)

libraries=(-lpng16 -ljpeg -lz -lvorbisfile -lvorbis -logg -lfreetype)
# zlib and libpng from the pinned sources scripts/deps.sh unpacks, instrumented like our code so
# the fuzzer sees its way through the decoder; the system's copies serve when they are absent.
deps_src="$root/build/deps/src"
zlib_src="$deps_src/zlib_1_1.2.13.dfsg-1/zlib-1.2.13.dfsg"
png_src="$deps_src/libpng1.6_1.6.39-2+deb12u5/libpng1.6-1.6.39"
zlib_files=(adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
png_files=(png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
           pngwio pngwrite pngwtran pngwutil)
# Our modules compile against the same png.h as the library they link.
if [ -f "$png_src/pngrutil.c" ]; then cxx+=(-I"$out/obj/codecs/png/include" -I"$png_src"); fi
# A finding: a crash, a sanitizer report, a hang (5 s) or one allocation larger than the
# largest picture the engine accepts (256 MB of pixels).
limits=(-rss_limit_mb=2048 -malloc_limit_mb=300 -timeout=5)

compile() {  # source object [flags...]; rebuilt only when the source or a header is newer
  local source=$1 object=$2
  shift 2
  if [ -f "$object" ] && [ ! "$source" -nt "$object" ] &&
     [ -z "$(find "$root/src" "$root/tests/fuzz" "$root/tests/unit" "$root/tests/snd" -name '*.h' -newer "$object" -print -quit)" ]; then
    return 0
  fi
  rm -f "$object"
  "${cxx[@]}" "$@" -c "$source" -o "$object" 2>>"$out/build.log" ||
    { cat "$out/build.log" >&2; echo "fuzz: cannot compile $source" >&2; return 1; }
}

# Only when a pin changes (a new source folder) are they compiled again.
build_codec_libraries() {
  local codecs="$out/obj/codecs" cc file
  [ -f "$codecs/libpng16.a" ] && [ ! "$png_src" -nt "$codecs/libpng16.a" ] &&
    [ ! "$zlib_src" -nt "$codecs/libz.a" ] && return 0
  rm -rf "$codecs"
  mkdir -p "$codecs/zlib" "$codecs/png/include"
  cc=(clang -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link -w)
  for file in "${zlib_files[@]}"; do
    "${cc[@]}" -c "$zlib_src/$file.c" -o "$codecs/zlib/$file.o" &
  done
  wait
  cp "$png_src/scripts/pnglibconf.h.prebuilt" "$codecs/png/include/pnglibconf.h"
  for file in "${png_files[@]}"; do
    "${cc[@]}" -I"$codecs/png/include" -I"$png_src" -I"$zlib_src" -c "$png_src/$file.c" \
      -o "$codecs/png/$file.o" &
  done
  wait
  ar rcs "$codecs/libz.a" "$codecs"/zlib/*.o
  ar rcs "$codecs/libpng16.a" "$codecs"/png/*.o
}

build() {
  command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  mkdir -p "$out/obj"
  : >"$out/build.log"
  if [ -f "$zlib_src/inflate.c" ] && [ -f "$png_src/pngrutil.c" ]; then
    build_codec_libraries
    libraries=("$out/obj/codecs/libpng16.a" "$out/obj/codecs/libz.a" -ljpeg -lvorbisfile -lvorbis -logg -lfreetype)
  fi
  local objects=() module object pids=() jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  for module in "${modules[@]}" ../../tests/fuzz/host_stubs.cpp; do
    object="$out/obj/$(basename "${module%.cpp}").o"
    objects+=("$object")
    compile "$root/src/host/$module" "$object" -fsanitize=fuzzer-no-link &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  # A module that failed left no object behind.
  for object in "${objects[@]}"; do [ -f "$object" ] || { cat "$out/build.log" >&2; exit 1; }; done
  local target
  for target in "${targets[@]}"; do
    compile "$root/tests/fuzz/${target_source[$target]}" "$out/obj/target_$target.o" \
      -fsanitize=fuzzer-no-link ${target_flags[$target]:-}
    "${cxx[@]}" -fsanitize=fuzzer "$out/obj/target_$target.o" "${objects[@]}" "${libraries[@]}" \
      -o "$out/${target}_fuzz" 2>>"$out/build.log" || { cat "$out/build.log" >&2; exit 1; }
  done
  compile "$root/tests/fuzz/seed_writer.cpp" "$out/obj/seed_writer.o"
  compile "$root/tests/snd/sound_samples.cpp" "$out/obj/sound_samples.o"
  "${cxx[@]}" "$out/obj/seed_writer.o" "$out/obj/sound_samples.o" "${objects[@]}" -lvorbisenc \
    "${libraries[@]}" -o "$out/seed_writer" 2>>"$out/build.log" || { cat "$out/build.log" >&2; exit 1; }
}

# Unit tests of the modules that need no host, built natively against the same objects.
unit_tests=(data_xml_test data_dataman_test config_test config_values_test font_file_format_test
            text_layout_test image_png_test image_jpeg_test image_tga_test image_resize_test)

unit() {
  build
  local objects=() test object
  for object in "$out"/obj/*.o; do
    case "$(basename "$object")" in target_*|seed_writer.o|sound_samples.o|unit_*) ;; *) objects+=("$object") ;; esac
  done
  for test in "${unit_tests[@]}"; do
    object="$out/obj/unit_$test.o"
    compile "$root/tests/unit/$test.cpp" "$object" -I"$root/tests/unit" &
  done
  wait
  for test in "${unit_tests[@]}"; do
    [ -f "$out/obj/unit_$test.o" ] || { cat "$out/build.log" >&2; exit 1; }
  done
  "${cxx[@]}" "$out"/obj/unit_*.o "${objects[@]}" -lgtest_main -lgtest -pthread "${libraries[@]}" \
    -o "$out/pure_unit_tests" 2>>"$out/build.log" || { cat "$out/build.log" >&2; exit 1; }
  # The tests keep some engine texts to the end of the process on purpose; leaks are the fuzz
  # targets' concern, which free everything per input.
  ASAN_OPTIONS=detect_leaks=0 "$out/pure_unit_tests" --gtest_brief=1
}

# The project's own files: the writers' output, the demo's configuration, the kept regressions.
seed() {
  local seeds="$out/seeds"
  rm -rf "$seeds"
  "$out/seed_writer" "$seeds"
  mkdir -p "$seeds/xml" "$seeds/config"
  cp "$root/demo/game/prog.xml" "$seeds/xml/demo_prog.xml"
  cp "$root/demo/game/prog.xml" "$seeds/config/demo_prog.xml"
  {
    cat "$root/demo/game/prog.xml"; printf '\0'
    printf '<?xml version="1.0"?>\n<DATA>\n<array id="PARAMETERS">\n'
    printf '<node id="DEVELOPER" developer_mode="1" windowed="1" force_resolution="800x600"/>\n'
    printf '</array>\n<array id="VARIANTS">\n<node id="WINDOWS" packages="gfx.pak;sfx.pak" manifest="m.xml"/>\n'
    printf '</array>\n</DATA>\n'; printf '\0'
    printf '<?xml version="1.0"?>\n<DATA>\n<array id="M">\n<node id="button" scale="2"/>\n</array>\n</DATA>\n'
  } >"$seeds/config/with_developer_and_manifest"
  local target
  for target in "${targets[@]}"; do
    mkdir -p "$seeds/$target"
    if [ -d "$regressions/$target" ]; then cp "$regressions/$target"/* "$seeds/$target"/ 2>/dev/null || true; fi
  done
}

run() {
  local seconds=${1:-60} target log status=0 found=0
  shift || true
  local chosen=("${targets[@]}")
  if [ $# -gt 0 ]; then
    for target in "$@"; do
      [[ " ${targets[*]} " == *" $target "* ]] || { echo "fuzz: no target '$target' (scripts/fuzz.sh list)" >&2; exit 2; }
    done
    chosen=("$@")
  fi
  build
  seed
  for target in "${chosen[@]}"; do
    rm -rf "$out/findings/$target"
    mkdir -p "$out/corpus/$target" "$out/findings/$target"
    log="$out/$target.log"
    echo "fuzz: $target for ${seconds}s"
    set +e
    (cd "$out/findings/$target" && "$out/${target}_fuzz" "${limits[@]}" -max_len="${target_max_len[$target]:-65536}" \
      -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/findings/$target/" \
      "$out/corpus/$target" "$out/seeds/$target") >"$log" 2>&1
    status=$?
    set -e
    local runs coverage
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")
    local findings
    findings=$(find "$out/findings/$target" -type f | wc -l)
    echo "fuzz: $target: ${runs:-?} executions, coverage ${coverage:-?} edges, $findings finding(s)"
    if [ "$status" -ne 0 ] || [ "$findings" -gt 0 ]; then
      found=1
      grep -E -m3 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | sed 's/^/fuzz:   /' || true
      echo "fuzz:   log in $log; keep each finding as tests/fuzz/regressions/$target/NAME once mended"
    fi
  done
  return $found
}

# Each kept input runs once under the sanitizers and the same limits: any report fails.
replay() {
  build
  local target failed=0 count=0 files
  for target in "${targets[@]}"; do
    [ -d "$regressions/$target" ] || continue
    mapfile -t files < <(find "$regressions/$target" -type f | sort)
    [ ${#files[@]} -gt 0 ] || continue
    count=$((count + ${#files[@]}))
    if ! "$out/${target}_fuzz" "${limits[@]}" "${files[@]}" >"$out/replay-$target.log" 2>&1; then
      echo "fuzz replay: $target failed"
      grep -E -A12 'ERROR|runtime error|Running: ' "$out/replay-$target.log" | tail -30
      failed=1
    fi
  done
  echo "fuzz replay: $count input(s) through ${#targets[@]} targets"
  return $failed
}

case "${1:-}" in
  list) printf '%s\n' "${targets[@]}" ;;
  run) shift; run "$@" ;;
  build) build ;;
  replay) replay ;;
  check) replay && unit ;;
  *) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
