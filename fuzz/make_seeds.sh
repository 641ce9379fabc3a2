#!/bin/sh
# Writes the seed corpora of every fuzz target into <build>/fuzz-seeds/<target>/:
# generated batches and the stored files a real tavbatch run makes of them
# (fuzz_seed_writer), the real batches of tests/data/batches, and small
# hand-made inputs. Usage: fuzz/make_seeds.sh [build directory]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-fuzz}
seeds=$build/fuzz-seeds
testdata=$here/../tests/data/batches

rm -rf "$seeds"
mkdir -p "$seeds"
"$build/fuzz/fuzz_seed_writer" "$seeds"

# Real batches, whole and cut into single articles (first byte: options).
[ -f "$testdata/plain-50k-01" ] || { echo "missing $testdata" >&2; exit 1; }
for batch in "$testdata"/plain-* "$testdata"/crlf-*; do
  name=$(basename "$batch")
  { printf '\001'; cat "$batch"; } > "$seeds/batch/$name"
  { printf '\000'; head -c 6000 "$batch"; } > "$seeds/batch/$name-head"
  { printf '\004\000\000'; head -c 4000 "$batch"; } > "$seeds/article_scanner/$name-head"
done

# Hand-made corner cases.
printf '\000#! rnews 5\nA: b\n\n' > "$seeds/batch/short-count"
printf '\000Path: x\n#! rnews\nNewsgroups: comp.a\nLines: 2\n\none\ntwo\nthree\n' > "$seeds/batch/lines"
printf '\000#! rnews 9999999999\nNewsgroups: comp.a,comp.b\nMessage-ID: <dup@site>\n\nx\n' > "$seeds/batch/huge-count"
printf '\000\000\000From someone\nSubject: Re: Re: hi\nFrom: a\nReferences: <r>\n\nbody\n@@@@END\r\n' > "$seeds/article_scanner/mail"
printf '<a@b> 1600000000 comp.a 00000001  \r\n<a@b> -1 comp.b 00000001\n 17 junk 00000002  \n' > "$seeds/history_batch/hand"
printf '\005\005\005\005\002\036\010<a@b> 1699990000 comp.a 00000001  comp.b 00000002\n<c> 99999999999999999999 x 1\n' > "$seeds/history_expire/hand"
mkdir -p "$seeds/reader_files"
printf '\n--8<--\njunk \ncomp.a 1 2 3 4 5 6 7 8 9 10 \\ \n11 12 \ncomp.b 40 41 \nmisc.test \n--8<--\n2672773 0\n1 2\n' > "$seeds/reader_files/lists"
printf 'junk junk 00000000 00000000 y\r\ncomp.a compa 00000003 00000020 y\r\n--8<--\ncomp.a 4 5 19 \n--8<--\n' > "$seeds/reader_files/active"
mkdir -p "$seeds/reader_index"
printf '\003\n--8<--\nSubject: x\n\nbody\n@@@@END\r\n' > "$seeds/reader_index/short-index"
mkdir -p "$seeds/mime_message"
for message in "$here"/../tests/data/mime/*.eml; do
  { printf '\000'; cat "$message"; } > "$seeds/mime_message/$(basename "$message" .eml)"
done
echo "seeds in $seeds"
