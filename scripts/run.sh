#!/usr/bin/env bash
# Installs what is missing, builds Brivel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh brivel
exec ./build/brivel "$@"
