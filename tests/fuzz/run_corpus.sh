#!/usr/bin/env bash
# Runs the XML reader's fuzz target over the committed corpus, the table of XML texts from outside
# (tests/support/hostile_xml.txt) and then a fixed number of new inputs (a count, not a time). New
# inputs go to a temporary folder: the committed corpus stays as it is.
# Fails when the fuzz build is missing (test.sh always builds it); a failing input exits 1, never
# libFuzzer's own 77.
set -euo pipefail
fuzzer="$1"
here="$(cd "$(dirname "$0")" && pwd)"

if [ ! -x "$fuzzer" ]; then
    echo "FAILED: no fuzz target at $fuzzer: test.sh builds it (scripts/common.sh build_fuzz_target)"
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Whole starts of the settings file: several starts on disk per input, so fewer inputs; its own seeds
# (their first byte means something else to it) before the reader's texts and the table's, and words
# of its own added to the dictionary. New inputs go to a folder of their own beside those.
if [ "$(basename "$fuzzer")" = SettingsStartFuzz ]; then
    mkdir "$work/new"
    python3 "$here/../support/hostile_xml.py" corpus "$work/table"
    cat "$here/xml.dict" "$here/settings.dict" > "$work/dict"
    "$fuzzer" -runs=1500 -seed=1 -error_exitcode=1 -timeout=10 -rss_limit_mb=2048 -max_len=16384 -dict="$work/dict" \
        -artifact_prefix="$work/" -print_final_stats=1 "$work/new" "$here/start-corpus" "$here/corpus" "$work/table"
    exit 0
fi

# The UTF-8 decoder: short byte strings from scratch, with the edges of each form in the dictionary.
if [ "$(basename "$fuzzer")" = Utf8TextFuzz ]; then
    mkdir "$work/new"
    "$fuzzer" -runs=300000 -seed=1 -error_exitcode=1 -timeout=10 -max_len=64 -dict="$here/utf8.dict" \
        -artifact_prefix="$work/" -print_final_stats=1 "$work/new"
    exit 0
fi

python3 "$here/../support/hostile_xml.py" corpus "$work"

# Texts built by repetition stay small here: the size limit is the longer runs' business (README).
VORRELS_FUZZ_BUILT_BYTES=8192 "$fuzzer" -runs=20000 -seed=1 -error_exitcode=1 -timeout=10 -rss_limit_mb=2048 -max_len=8192 -dict="$here/xml.dict" \
    -artifact_prefix="$work/" -print_final_stats=1 "$work" "$here/corpus"
