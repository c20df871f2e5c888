#!/usr/bin/env bash
# Builds the core tests (everything but the Qt layer's) with GCC's AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs them. Exit status: 0 when every test
# executable passed with no sanitizer finding.
# Arguments: optional test executable names (default: every core test).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR="${BRIVEL_ASAN_BUILD_DIR:-build-asan}"
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$SAN" -DCMAKE_C_FLAGS="$SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DBRIVEL_BUILD_BENCH=OFF >/dev/null

# Core tests: every tests/**/*.cpp outside ui/ folders and tests/windows/.
TARGETS=()
if [ "$#" -gt 0 ]; then
  TARGETS=("$@")
else
  while IFS= read -r f; do
    rel="${f#tests/}"
    case "$rel" in support/*|windows/*|*/ui/*|ui/*) continue ;; esac
    name="test_$(echo "${rel%.cpp}" | tr '/' '_')"
    TARGETS+=("$name")
  done < <(find tests -name '*.cpp' | sort)
fi
ARGS=()
for t in "${TARGETS[@]}"; do ARGS+=(--target "$t"); done
cmake --build "$BUILD_DIR" --parallel "${BRIVEL_JOBS:-$(nproc)}" "${ARGS[@]}"

export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for t in "${TARGETS[@]}"; do
  if ! "$BUILD_DIR/tests/$t" --gtest_brief=1 >"$BUILD_DIR/$t.log" 2>&1; then
    failed+=("$t")
    tail -40 "$BUILD_DIR/$t.log"
  fi
done
echo "sanitizer run: ${#TARGETS[@]} test executables, ${#failed[@]} failed"
if [ "${#failed[@]}" -gt 0 ]; then
  for t in "${failed[@]}"; do echo "  $t: $BUILD_DIR/$t.log"; done
  exit 1
fi
