#!/usr/bin/env bash
# Set-up, build, run and test qzalbum on Debian 12.
#   scripts/qz.sh run [album]   install what is missing, build, start qzalbum
#   scripts/qz.sh test          install what is missing, build, run every test
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QZ_BUILD_DIR:-$here/build}
mode=${1:-}
[ $# -gt 0 ] && shift

packages=(
  build-essential cmake ninja-build pkg-config ccache libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-svg-dev qt6-multimedia-dev
  gstreamer1.0-plugins-good
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  libjpeg62-turbo-dev libgif-dev libpng-dev libtiff-dev libwebp-dev zlib1g-dev libdeflate-dev libmad0-dev libmp3lame-dev
  libsane-dev sane-utils
  libegl-dev libgl-dev libglu1-mesa-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  fonts-dejavu-core fonts-wqy-microhei xvfb xauth xdotool openbox wmctrl pulseaudio
  libimage-exiftool-perl imagemagick libvips-tools
  libfluidsynth-dev timgm6mb-soundfont abcmidi qt6-image-formats-plugins
  libfontconfig-dev libfreetype-dev
  chromium nodejs xclip
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # Debian ships npm on its own; some nodejs packages bring it along.
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The browser checks' npm packages (tests/browser, pinned by its lockfile),
# installed again only when the lockfile changed. Without the registry the
# browser tests skip themselves.
install_browser_packages() {
  local dir="$here/tests/browser"
  local stamp="$dir/node_modules/.qz-lock"
  if [ -f "$stamp" ] && cmp -s "$stamp" "$dir/package-lock.json"; then
    return 0
  fi
  if (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null); then
    cp "$dir/package-lock.json" "$stamp"
  else
    echo "npm ci in tests/browser failed: the browser tests will be skipped" >&2
  fi
}

configure_and_build() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build" --parallel "$(nproc)"
}

case "$mode" in
  run)
    install_missing
    configure_and_build
    exec "$build/bin/qzalbum" "$@"
    ;;
  test)
    install_missing
    install_browser_packages
    configure_and_build
    cd "$build"
    # A test that hangs is stopped after its timeout; tests wait for what they
    # need rather than for a set time, so one run decides.
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: $0 run [album.qzalbum] | test" >&2
    exit 2
    ;;
esac
