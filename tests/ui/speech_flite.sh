#!/usr/bin/env bash
# The speech sheet on the flite engine: under a private PulseAudio server with a null sink (its monitor
# recorded with parec, which must hear sound), then with no sound server at all.
# Usage: speech_flite.sh UI_TESTS_BINARY
set -euo pipefail
tests="$1"
command -v pulseaudio >/dev/null && command -v parec >/dev/null || { echo "pulseaudio or parec missing"; exit 77; }

work="$(mktemp -d)"
pa_pid="" rec_pid=""
cleanup() {
    [ -n "$rec_pid" ] && kill "$rec_pid" 2>/dev/null || true
    [ -n "$pa_pid" ] && kill "$pa_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen
export PULSE_SERVER="unix:$work/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
    --load="module-null-sink sink_name=alxnull" \
    --load="module-native-protocol-unix socket=$work/native auth-anonymous=1" >"$work/pa.log" 2>&1 &
pa_pid=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink alxnull
parec -d alxnull.monitor --format=s16le --rate=16000 --channels=1 >"$work/rec.raw" &
rec_pid=$!
sleep 0.3

ALIGNARIX_FLITE_TEST=1 "$tests" --gtest_filter='SpeechWindowTest.FliteSpeaksFourUtterances'
sleep 0.3
kill "$rec_pid"
rec_pid=""
python3 - "$work/rec.raw" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
loud = sum(1 for s in samples if abs(s) > 500)
print("recorded samples:", len(samples), "loud:", loud)
sys.exit(0 if loud > 1000 else 1)
PY

# No server: the sheet alerts within a second.
PULSE_SERVER="unix:$work/none" ALIGNARIX_FLITE_NOSERVER=1 \
    "$tests" --gtest_filter='SpeechWindowTest.FliteWithoutAudioAlertsWithinASecond'
