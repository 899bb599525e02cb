#!/usr/bin/env bash
# The Ruffle check of our SWF movies.
#   run-flash-check.sh <this folder> <npm cache folder> <movie program> <work folder>
# 1. npm ci of this folder's lockfile into the cache, under the lockfile's hash;
# 2. when that fails and the registry does not answer either: skipped (77);
# 3. the movie program writes the movies and expect.json;
# 4. check-flash.mjs plays them in Ruffle in Chromium.
set -u
src=$1
cache=$2
program=$3
work=$4

if ! command -v node >/dev/null 2>&1; then
  echo "node is not installed"
  exit 1
fi
major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$major" -lt 18 ]; then
  echo "node $(node --version) is too old: 18 or later is needed"
  exit 1
fi
if [ ! -x /usr/bin/chromium ]; then
  echo "chromium is not installed (/usr/bin/chromium)"
  exit 1
fi

hash=$(sha256sum "$src/package-lock.json" | cut -c1-16)
npmdir="$cache/$hash"
if [ ! -f "$npmdir/.installed" ]; then
  rm -rf "$npmdir"
  mkdir -p "$npmdir"
  cp "$src/package.json" "$src/package-lock.json" "$npmdir/"
  if ! (cd "$npmdir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts --loglevel=error); then
    if ! timeout 60 npm ping >/dev/null 2>&1; then
      echo "SKIPPED: npm registry unreachable"
      exit 77
    fi
    echo "npm ci failed although the registry answers"
    exit 1
  fi
  touch "$npmdir/.installed"
fi

rm -rf "$work"
mkdir -p "$work"
if ! QT_QPA_PLATFORM=offscreen "$program" "$work"; then
  echo "the movies could not be written"
  exit 1
fi
node "$src/check-flash.mjs" "$npmdir" "$work" "$work/expect.json"
