#!/usr/bin/env bash
# Installs every Debian package that Kavra's build, run and tests need. Needs root; does
# nothing when everything is already there.
set -euo pipefail

packages=(
    build-essential g++ cmake ninja-build ccache pkg-config clang clang-format libclang-rt-14-dev
    juce-modules-source juce-modules-source-data
    nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
    libmsgpack-cxx-dev libsndfile1-dev dpf-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev libxrender-dev
    libpng-dev libjpeg-dev zlib1g-dev fonts-dejavu-core
    xvfb xauth jackd2 xdotool imagemagick x11-utils
    python3 util-linux
    gdb # the stacks of an application a test finds hung
    # What the editors of the reference VST3 plug-ins (../shared/reference-plugins) link.
    libxcb-util1 libxcb-cursor0 libxcb-xkb1 libxkbcommon-x11-0 libcairo2 libpango-1.0-0
    libpangocairo-1.0-0 libpangoft2-1.0-0 libfontconfig1 libxcb-image0 libxcb-render-util0
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing; run as root to install them: ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
