#!/usr/bin/env bash
# Installs everything Corvane needs to build, run and test on Debian 12.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev qt6-qpa-plugins libgl-dev
  libqt6opengl6-dev libxkbcommon-dev
  libjpeg62-turbo-dev liberfa-dev nlohmann-json3-dev libcli11-dev
  libfftw3-dev libsoapysdr-dev soapysdr-module-rtlsdr libgsl-dev python3-numpy
  libhamlib-utils libcfitsio-dev wcslib-dev python3-astropy
  xvfb xauth x11-utils imagemagick xdotool
  dbus at-spi2-core python3-pyatspi python3-gi python3-xlib python3-pil
  fonts-liberation2 fonts-symbola adwaita-icon-theme
  locales tzdata
  cups cups-client printer-driver-cups-pdf poppler-utils
  desktop-file-utils appstream dpkg-dev file shared-mime-info lintian
  clang clang-format libclang-rt-14-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale for the tests that check "." output under a German locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
echo "Dependencies are in place."
