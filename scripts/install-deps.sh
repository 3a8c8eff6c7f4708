#!/usr/bin/env bash
# Installs the Debian 12 packages the launcher needs to build, test and show its windows.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache
    qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev zlib1g-dev libxcb1-dev
    fonts-open-sans
    qttranslations5-l10n xdg-utils
    xvfb xauth curl
)

missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
