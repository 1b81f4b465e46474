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
  # GNOME Files with its Python extensions, and Thunar; the Thunar test makes
  # a Chinese locale of its own from the locale sources.
  nautilus python3-nautilus thunar locales
  # A folder mounted with a clock that never ticks, as a memory card's, for
  # the preview's tests of files changed within one tick.
  fuse3 python3-fusepy
  # The checking builds: clang with its sanitizers' and libFuzzer's run-time
  # libraries, and the symbolizer that puts lines in their reports
  # (scripts/sanitizers.sh, scripts/fuzz.sh); and Expat, which the XML fuzz
  # target holds vexilo-swap's own XML reader to.
  clang libclang-rt-14-dev llvm libexpat1-dev
  # Qt's private headers and zlib, which the port of Qt SVG 5.15.8 that
  # vexilo.exe links is built with for its own fuzz target (fuzz_svg_port).
  qt6-base-private-dev zlib1g-dev patch
)

bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
