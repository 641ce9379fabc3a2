#!/bin/sh
# The kill loops of the test suite, run long: tavbatch and tavexpir stopped
# with SIGKILL one to three times at random moments, then run once more, and
# the news base compared file by file with one clean run. The suite runs a
# dozen rounds with one seed; this runs many rounds with several seeds.
#
#   fuzz/crash_loop.sh [build-dir] [rounds] [seeds]
set -eu
build=${1:-build}
rounds=${2:-300}
seeds=${3:-5}
cmake --build "$build" -j8 --target batch_tests expire_tests tavbatch tavexpir >/dev/null
seed=1
while [ "$seed" -le "$seeds" ]; do
  echo "seed $seed, $rounds rounds"
  TAVIK_CRASH_SEED=$seed TAVIK_CRASH_ROUNDS=$rounds \
    "$build/tests/batch_tests" --gtest_filter='TavbatchKilled.*' --gtest_brief=1
  TAVIK_CRASH_SEED=$seed TAVIK_CRASH_ROUNDS=$rounds \
    "$build/tests/expire_tests" --gtest_filter='TavexpirKilled.*' --gtest_brief=1
  seed=$((seed + 1))
done
echo "crash loop clean"
