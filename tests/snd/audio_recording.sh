#!/bin/bash
# Plays sound through a real audio server and checks what it heard: starts a private PulseAudio
# server whose only sink is a null sink, records that sink's monitor while the sound tests play
# through it under Wine, then has the tests check the recording.
# Usage: tests/snd/audio_recording.sh BIN_DIR   (from the repository root, with Wine set up)
set -euo pipefail
bin=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in pulseaudio parec pactl; do
  command -v "$tool" >/dev/null || { echo "audio_recording: $tool missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/kalde-audio.XXXXXX)
pulse_pid= record_pid=
cleanup() {
  [ -z "$record_pid" ] || kill "$record_pid" 2>/dev/null || true
  [ -z "$pulse_pid" ] || kill "$pulse_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${KALDE_KEEP_TEST_DIRS:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# The server's state stays in the work folder: its runtime folder, cookie and socket.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run HOME=$work
socket=$work/pulse.sock
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  --load="module-null-sink sink_name=kalde rate=48000 channels=2" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$socket" >"$work/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do
  pactl -s "unix:$socket" info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl -s "unix:$socket" info >/dev/null || { cat "$work/pulse.log" >&2; echo "audio_recording: server did not start" >&2; exit 1; }

# One attempt: record while the plug-in plays, then check the recording.
attempt() {
  if [ -n "$record_pid" ]; then kill "$record_pid" 2>/dev/null || true; wait "$record_pid" 2>/dev/null || true; fi
  parec -s "unix:$socket" -d kalde.monitor --format=s16le --rate=48000 --channels=2 --raw >"$work/recording.raw" &
  record_pid=$!
  sleep 0.5
  (cd "$bin" && PULSE_SERVER=unix:$socket KALDE_TEST_AUDIO_SERVER=1 \
    "$root/scripts/wine-run" ./snd_std_tests.exe --gtest_filter='AudioServer.*') || return 1
  sleep 0.5
  kill "$record_pid"
  wait "$record_pid" 2>/dev/null || true
  record_pid=
  echo "audio_recording: recorded $(stat -c %s "$work/recording.raw") bytes"
  # Wine's drive Z: is the Unix root.
  (cd "$bin" && KALDE_AUDIO_RECORDING="Z:$work/recording.raw" \
    "$root/scripts/wine-run" ./snd_std_tests.exe --gtest_filter='AudioRecording.*')
}

# Sound is real time: a machine loaded far past its cores can starve it into gaps, so a failed
# check gets one more try before it counts.
attempt || { echo "audio_recording: trying once more"; attempt; }
