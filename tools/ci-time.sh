#!/bin/sh
# Times the build-and-test part of .ci/run the way CI meets it: a fresh clone, no compiler
# cache, pinned to the given cores (default two).
#
#   tools/ci-time.sh <git source> <scratch folder> [core list, default 6,7]
#
# Writes each step's wall and processor time to <scratch folder>/times.txt; on a shared machine
# the processor time (user + sys) divided by the cores is the steadier estimate. The scratch
# folder must be new, empty, or one this script made before (it empties that one).
set -e
src=$1
dir=$2
cpus=${3:-6,7}
if [ -z "$src" ] || [ -z "$dir" ]; then
  echo "usage: $0 <git source> <scratch folder> [core list]" >&2
  exit 2
fi
[ -x /usr/bin/time ] || { echo "$0: needs GNU time (/usr/bin/time, Debian package time)" >&2; exit 2; }
# A slip of the arguments must not wipe a folder of the user's.
mark=.torvana-ci-time
if [ -e "$dir" ] && [ ! -f "$dir/$mark" ]; then
  if [ ! -d "$dir" ] || [ -n "$(ls -A "$dir")" ]; then
    echo "$0: $dir exists and was not made by this script; give a new or empty folder" >&2
    exit 2
  fi
fi
rm -rf "$dir"
mkdir -p "$dir"
: >"$dir/$mark"
git clone -q "$src" "$dir/src"
: >"$dir/times.txt"
CCACHE_DISABLE=1 CI_TIMES="$dir/times.txt" taskset -c "$cpus" sh "$dir/src/.ci/build-and-test" >"$dir/log.txt" 2>&1
