#!/usr/bin/env bash
# Installs the Debian 12 packages the suite builds and runs with.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev libqt6sql6-sqlite qt6-multimedia-dev fonts-ipafont-gothic fonts-ipafont-mincho
  # names written with characters the sheet faces lack (𠮷 and the like) are
  # drawn from this face instead of as empty boxes
  fonts-ipamj-mincho
  mdbtools mdbtools-dev unixodbc-dev tdsodbc libsqliteodbc libsqlite3-dev libzip-dev libcurl4-openssl-dev
  p7zip-full espeak-ng sox poppler-utils python3-pyftpdlib xvfb xauth
  qt6-translations-l10n libssl-dev openssl
  # the keymap of the X11 display, for the keys typed as a message box comes up
  libxkbcommon-x11-dev libxcb1-dev
  # Qt's private Gui headers: the input on its way is taken before a message box
  # blocks its window, and the window tests send input as the window system does
  qt6-base-private-dev
  # real keys typed on a virtual display through XTest, in the prompt's tests
  libxcb-xtest0-dev
  # the desktop opener the programs show their logs, the manual and the FAQ page with
  xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
