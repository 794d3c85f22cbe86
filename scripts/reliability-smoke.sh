#!/usr/bin/env bash
# The reliability checks that fit in CI: every fuzz target for a few seconds (from the committed
# seeds and whatever corpus is at hand), then the whole test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer. The long fuzz runs are recorded in RELIABILITY.md.
# fuzz/run.sh configures the clang build folder fuzz/build with -DVERIFICAECF_FUZZ=ON and builds
# the targets there with cmake --build.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz/run.sh "${FUZZ_SECONDS:-15}"
scripts/sanitizers.sh
