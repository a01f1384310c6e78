#!/bin/sh
# Fails when a C++ file below src/, tests/ or bench/ is not formatted as the repository's
# .clang-format says, and names each such file.
#
#   tools/check-format.sh [repository folder]
#
# Debian 12's clang-format 14: another version formats some constructs differently.
set -e
root=${1:-"$(dirname "$0")/.."}
cf=$(command -v clang-format-14 || command -v clang-format) || {
  echo "check-format: clang-format not found (tools/install-deps.sh installs it)" >&2
  exit 2
}
cd "$root"
[ -f .clang-format ] || { echo "check-format: no .clang-format in $root" >&2; exit 2; }
list=$(mktemp)
for d in src tests bench; do
  [ -d "$d" ] && find "$d" -type f \( -name '*.cpp' -o -name '*.h' \) -print
done | sort >"$list"
out=$(mktemp)
trap 'rm -f "$list" "$out"' EXIT
# One run over every file; a violation reads "<file>:<line>:<col>: error: ...".
rc=0
tr '\n' '\0' <"$list" | xargs -0 "$cf" --style=file:.clang-format --dry-run --Werror 2>"$out" || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "check-format: not formatted (clang-format -i <file> mends it):" >&2
  named=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/  \1/p' "$out" | uniq)
  # No file named: clang-format itself failed; its own words say why.
  if [ -n "$named" ]; then echo "$named" >&2; else cat "$out" >&2; fi
  exit 1
fi
echo "check-format: $(wc -l <"$list") files formatted"
