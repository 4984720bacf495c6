#!/usr/bin/env bash
# The framework patches are applied by cmake/ZW6ApplyPatch.cmake. A hunk whose context no
# longer matches the source line for line (another version of the framework) stops the
# configure instead of landing, with patch's default fuzz, where it was never checked;
# a hunk whose context matches still applies.
#   juce_patch_fuzz_test.sh <cmake> <ZW6ApplyPatch.cmake>
set -euo pipefail
cmake_program=$1
apply_script=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lines() { printf '%s\n' one "$1" three four five six seven eight nine ten; }

cat > "$work/change.patch" <<'PATCH'
--- a/src/file.txt
+++ b/src/file.txt
@@ -2,7 +2,7 @@
 two
 three
 four
-five
+FIVE
 six
 seven
 eight
PATCH

apply() { "$cmake_program" -DZW6_PATCH_DIR="$1" -DZW6_PATCH_FILE="$work/change.patch" -P "$apply_script" > "$work/output.txt" 2>&1; }

# The source the patch was made against: it applies.
mkdir -p "$work/matching/src"
lines two > "$work/matching/src/file.txt"
apply "$work/matching" || { cat "$work/output.txt"; echo "FAIL: a patch whose context matches did not apply"; exit 1; }
grep -qx FIVE "$work/matching/src/file.txt" || { echo "FAIL: the matching patch changed nothing"; exit 1; }

# A source whose first context line has changed since. patch on its own (default fuzz)
# applies the hunk anyway: the case is one fuzz would hide.
mkdir -p "$work/fuzzy/src" "$work/moved/src"
lines TWO > "$work/fuzzy/src/file.txt"
lines TWO > "$work/moved/src/file.txt"
patch -p1 --batch --no-backup-if-mismatch -d "$work/fuzzy" -i "$work/change.patch" > /dev/null 2>&1 \
    || { echo "FAIL: the fixture does not need fuzz to apply"; exit 1; }

if apply "$work/moved"; then
    echo "FAIL: a hunk whose context changed was applied"
    exit 1
fi
grep -q "does not apply" "$work/output.txt" || { cat "$work/output.txt"; echo "FAIL: no report of the patch that did not apply"; exit 1; }
grep -qx five "$work/moved/src/file.txt" || { echo "FAIL: the source was changed"; exit 1; }
echo "ok"
