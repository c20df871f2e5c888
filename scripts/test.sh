#!/usr/bin/env bash
# Installs what is missing, builds Brivel with its tests and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
cd "${BRIVEL_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "${BRIVEL_JOBS:-$(nproc)}" --timeout 900
