#!/bin/sh
# The kill loops of the test suite, run long: tavbatch and tavexpir stopped
# with SIGKILL one to three times at random moments, then run once more, and
# the news base compared file by file with one clean run. The suite runs a
# dozen rounds with one seed; this runs many rounds with several seeds.
# Then the power-loss loops (every call of tavbatch, tavexpir, tavconv and
# tavlink fetch) with the kinds of loss shifted, so that each call meets
# every kind of loss in both ways of writing, not one of them.
#
#   fuzz/crash_loop.sh [build-dir] [rounds] [seeds] [shifts]
set -eu
build=${1:-build}
rounds=${2:-300}
seeds=${3:-5}
shifts=${4:-10}
cmake --build "$build" -j8 --target batch_tests expire_tests convert_tests link_tests tavbatch \
  tavexpir tavconv tavlink >/dev/null
seed=1
while [ "$seed" -le "$seeds" ]; do
  echo "seed $seed, $rounds rounds"
  TAVIK_CRASH_SEED=$seed TAVIK_CRASH_ROUNDS=$rounds \
    "$build/tests/batch_tests" --gtest_filter='TavbatchKilled.*' --gtest_brief=1
  TAVIK_CRASH_SEED=$seed TAVIK_CRASH_ROUNDS=$rounds \
    "$build/tests/expire_tests" --gtest_filter='TavexpirKilled.*' --gtest_brief=1
  seed=$((seed + 1))
done
shift_by=1
while [ "$shift_by" -lt "$shifts" ]; do
  echo "power loss, kinds shifted by $shift_by"
  for suite in batch expire convert link; do
    TAVIK_POWER_LOSS_SHIFT=$shift_by "$build/tests/${suite}_tests" \
      --gtest_filter='*PowerLoss*:*PowerLost*' --gtest_brief=1
  done
  shift_by=$((shift_by + 1))
done
echo "crash loop clean"
