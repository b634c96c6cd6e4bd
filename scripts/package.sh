#!/usr/bin/env bash
# Builds the Debian package into build/packages/ (reelbatch_VERSION_ARCH.deb), from the build
# that scripts/setup.sh makes. Install it with:  sudo apt-get install ./build/packages/reelbatch_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd build
cpack -G DEB -B "$PWD/packages"
ls -1 "$PWD"/packages/reelbatch_*.deb
