#!/usr/bin/env bash
# Installs what the build and the tests need, and only what is missing: Debian packages (dynamite
# is the independent decompressor the imploded-data tests read our streams back with;
# ImageMagick is the independent reader and judge of the image tests; Xvfb and xdotool run and
# drive the real window in the real-window tests; ezdxf and hp2xx judge the DXF and plotter
# import), then the outside G-code reader the NC output tests read programs back with (an npm
# package, locked in tools/gcode-check/package-lock.json), the page reader that judges the help
# page (tools/page-check), and the machine interpreter the
# G-code import is judged by. The homes' checks read what the compiler sees: libclang's Python
# binding parses every source into its syntax tree, and binutils' readelf and LLVM's
# llvm-symbolizer tell where an object references a call. Quiet and instant when everything
# is there.
set -euo pipefail

PACKAGES=(
  cmake make ninja-build g++ pkg-config clang libclang-rt-dev lld
  googletest libgtest-dev libbenchmark-dev
  libsdl2-dev libx11-dev libxext-dev libfreetype-dev libfontconfig-dev fontconfig libpng-dev
  libjpeg-dev libtiff-dev libsdl2-image-dev zlib1g-dev imagemagick
  xfonts-terminus xfonts-base hershey-fonts-data fonts-liberation2 fonts-dejavu-core
  libpolyclipping-dev
  libcairo2-dev libcups2-dev poppler-utils cups-daemon cups-client xdg-utils
  dynamite
  python3 python3-ezdxf hp2xx
  libboost-python1.74.0
  xvfb xdotool
  python3-clang-14 llvm-14
)
# Node.js runs the G-code reader; a machine that already has node keeps its own.
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || PACKAGES+=(nodejs npm)

install_missing_packages() {
  local missing=() package status sudo=""
  for package in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "Installing missing packages: ${missing[*]}"
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What the judges' installs put into the tree (the npm packages, the unpacked interpreter) is kept
# once more in the user's cache, under a name made of what it was made from: a fresh clone on a
# machine that made it before copies it (a second) instead of fetching and unpacking it again
# (a minute on a small machine). A copy is taken only once it is whole.
JUDGE_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/brenvik-judges"

# take_from_cache NAME FOLDER: FOLDER made from the kept copy NAME; false when there is none.
take_from_cache() {
  local kept="$JUDGE_CACHE/$1"
  [[ -n "$1" && -f "$kept.whole" && -d "$kept" ]] || return 1
  rm -rf "$2.partial"
  cp -a "$kept" "$2.partial" && mv "$2.partial" "$2"
}

# keep_in_cache NAME FOLDER: FOLDER kept as NAME; a cache that cannot be written is only slower.
keep_in_cache() {
  local kept="$JUDGE_CACHE/$1"
  [[ -n "$1" ]] || return 0
  mkdir -p "$JUDGE_CACHE" 2>/dev/null || return 0
  rm -rf "$kept" "$kept.whole" "$kept.partial"
  if cp -a "$2" "$kept.partial" 2>/dev/null && mv "$kept.partial" "$kept"; then
    touch "$kept.whole"
  else
    rm -rf "$kept.partial"
  fi
}

# An npm judge's packages, by its locked list and the node that runs them.
npm_cache_name() {
  echo "$1-$(cat "$2/package-lock.json" <(node --version) | sha1sum | cut -c1-16)"
}

install_npm_judge() {
  local name=$1 folder=$2 marker=$3 what=$4 kept
  [[ -d "$folder/node_modules/$marker" ]] && return 0
  kept=$(npm_cache_name "$name" "$folder")
  if take_from_cache "$kept" "$folder/node_modules" && [[ -d "$folder/node_modules/$marker" ]]; then
    return 0
  fi
  echo "Installing $what in $folder"
  (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
  keep_in_cache "$kept" "$folder/node_modules"
}

install_gcode_check() {
  install_npm_judge gcode-check "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/gcode-check" \
    gcode-toolpath "the G-code reader of the tests"
}

# The help page's judge builds the page as a browser does (jsdom: the HTML standard's parser and
# its DOM, an npm package locked in tools/page-check/package-lock.json) and follows its links as a
# click does: some seconds to install, where a browser of Debian's brings a few hundred MB.
install_page_check() {
  install_npm_judge page-check "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/page-check" \
    jsdom "the page reader of the help's tests"
}

# LinuxCNC's standalone interpreter rs274 judges the G-code import move by move. Installing its
# Debian package brings a whole machine-control desktop (sixty packages, 220 MB, two minutes);
# the interpreter needs only the package's own libraries and Boost.Python, so the package is
# unpacked beside its runner instead. One that cannot be fetched fails the install: the tests
# it judges would only skip (or, under CI, fail by its name).
install_rs274() {
  local folder work version kept=""
  folder="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/rs274"
  [[ -x "$folder/pkg/usr/bin/rs274" ]] && return 0
  # The kept copy is named by the version apt would fetch now.
  version=$(apt-cache policy linuxcnc-uspace 2>/dev/null | awk '/Candidate:/ { print $2 }')
  [[ -n "$version" && "$version" != "(none)" ]] && kept="rs274-${version//[^A-Za-z0-9.+~-]/_}"
  if take_from_cache "$kept" "$folder/pkg" && [[ -x "$folder/pkg/usr/bin/rs274" ]]; then
    return 0
  fi
  rm -rf "$folder/pkg"
  echo "Unpacking LinuxCNC's G-code interpreter in $folder/pkg"
  work=$(mktemp -d)
  chmod 777 "$work"  # apt fetches as its own user
  if (cd "$work" && apt-get download -qq linuxcnc-uspace); then
    dpkg-deb -x "$work"/linuxcnc-uspace_*.deb "$folder/pkg"
    rm -rf "$work"
    keep_in_cache "$kept" "$folder/pkg"
  else
    rm -rf "$work"
    echo "error: the interpreter rs274 could not be fetched; the tests it judges cannot run" >&2
    return 1
  fi
}

# Every judge of the tests, asked as the tests ask for it: a machine where one is missing after
# the installs above is not ready to judge, and says which one.
check_judges() {
  local tools missing=()
  tools="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  [[ -x "$tools/rs274/pkg/usr/bin/rs274" ]] || missing+=("rs274")
  { command -v node >/dev/null 2>&1 && [[ -d "$tools/gcode-check/node_modules/gcode-toolpath" ]]; } \
    || missing+=("the G-code reader")
  { command -v node >/dev/null 2>&1 && [[ -d "$tools/page-check/node_modules/jsdom" ]]; } \
    || missing+=("the page reader")
  /usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1 || missing+=("ezdxf")
  local program
  for program in hp2xx Xvfb xdotool; do
    command -v "$program" >/dev/null 2>&1 || missing+=("$program")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "error: judges of the tests are missing: ${missing[*]}" >&2
  return 1
}

install_missing_packages
install_gcode_check
install_page_check
install_rs274
check_judges
