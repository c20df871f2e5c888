#!/usr/bin/env bash
# Configures and builds Brivel (Release) into build/. Used by run.sh and test.sh.
# Arguments are build targets (default: everything).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR="${BRIVEL_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
TARGETS=()
for t in "$@"; do TARGETS+=(--target "$t"); done
cmake --build "$BUILD_DIR" --parallel "${BRIVEL_JOBS:-$(nproc)}" "${TARGETS[@]}"
