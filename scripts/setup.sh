#!/usr/bin/env bash
# Installs the Debian packages Vexilo needs to build, run and test; does nothing
# for packages that are already there. Needs root or sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-svg-dev libgl-dev
  liblcms2-dev libjpeg-dev
  qt6-qpa-plugins libqt6webenginecore6-bin
  googletest libgtest-dev
  python3-gi gir1.2-glib-2.0
  xfonts-wqy fonts-wqy-zenhei
  xdg-utils qt6-translations-l10n qt6-wayland
  xvfb xauth x11-utils openbox xdotool
  desktop-file-utils appstream dpkg-dev file man-db lintian
  zsh fish
  # A file manager and a screen reader's view of the desktop, for the tests
  # over the accessibility bus; PCManFM's actions come with libfm-modules.
  pcmanfm libfm-modules libgail-common libatk-adaptor at-spi2-core dbus python3-pyatspi gir1.2-atspi-2.0
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
