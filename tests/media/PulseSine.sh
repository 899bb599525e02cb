#!/bin/sh
# Starts (start DIR) or stops (stop DIR) a private PulseAudio server whose
# default input is a 440 Hz sine source, for the sound recorder's test.
# Without the pulseaudio program nothing is started; the test then skips.
set -u
action=$1
dir=$2
case "$action" in
start)
    command -v pulseaudio >/dev/null 2>&1 || exit 0
    rm -rf "$dir"
    mkdir -p "$dir/runtime" "$dir/home" || exit 1
    chmod 700 "$dir/runtime" "$dir/home"
    XDG_RUNTIME_DIR="$dir/runtime" HOME="$dir/home" pulseaudio -n --daemonize=yes --exit-idle-time=-1 \
        --use-pid-file=yes -L "module-sine-source source_name=sine frequency=440" \
        -L module-native-protocol-unix 2>"$dir/pulseaudio.log" || exit 1
    for _ in $(seq 1 50); do
        [ -S "$dir/runtime/pulse/native" ] && exit 0
        sleep 0.1
    done
    exit 1
    ;;
stop)
    if [ -f "$dir/runtime/pulse/pid" ]; then
        kill "$(cat "$dir/runtime/pulse/pid")" 2>/dev/null
    fi
    exit 0
    ;;
esac
exit 1
