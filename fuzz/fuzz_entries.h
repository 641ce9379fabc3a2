#pragma once

// The entry functions of the fuzz targets, shared by the libFuzzer programs
// (fuzz/<name>_fuzzer.cc) and the regression test that replays every input
// kept under fuzz/regressions/<name>/. An entry returns normally for every
// input the programs handle as promised, a fatal stop included; a crash, a
// sanitizer report or a failed check (abort) is a finding.
//
// Inputs that carry several files separate them with "\n--8<--\n"
// (kPartSeparator); leading parameter bytes are described per entry.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavik::fuzz {

using Entry = void (*)(const uint8_t* data, std::size_t size);

struct Target {
  const char* name;  // the fuzzer is fuzz/<name>_fuzzer.cc
  Entry entry;
};

// Every target, in a fixed order.
const std::vector<Target>& targets();

// A whole tavbatch run over a scratch news base. Byte 0: bit 0 SnewsCompat,
// bits 1-4 the switches -d, -v, -n, -s. Then up to two batch files.
void fuzzBatch(const uint8_t* data, std::size_t size);

// scanArticle and copyHeaderWithStatus over one file. Byte 0 picks the count
// kind, the separator, text mode and the extra matchers; bytes 1-2 a count.
void fuzzArticleScanner(const uint8_t* data, std::size_t size);

// Active-file lines, and a whole file read, rewritten and read again.
void fuzzActiveFile(const uint8_t* data, std::size_t size);

// Native index records: decoding and encoding, reading a file of records,
// and a group's files brought back into step, as every writer does first.
// Byte 0 low, byte 1 counted articles, byte 2 SnewsCompat; parts: .cdx,
// .idx, group file.
void fuzzIndex(const uint8_t* data, std::size_t size);

// "history.snw" as tavbatch reads it (the duplicate set).
void fuzzHistoryBatch(const uint8_t* data, std::size_t size);

// "history.snw" as tavexpir reads it: the reader, and the history pass over
// a scratch news base. Bytes 0-3 days per group (signed), byte 4 verbose,
// byte 5 history days (signed), byte 6 active-file high.
void fuzzHistoryExpire(const uint8_t* data, std::size_t size);

// SNEWS index lines and native index as tavexpir rewrites them when it
// expires a group. Byte 0 low, byte 1 articles, byte 2 cutoff, byte 3 flags
// (SnewsCompat, update, verbose, archive); parts: .cdx, .idx, group file.
void fuzzSnewsExpire(const uint8_t* data, std::size_t size);

// SNEWS index lines as tavconv reads them to rebuild a native index. Bytes
// 0-1 article count, byte 2 verbose; parts: .idx, group file, and an active
// file: when given, the whole of tavconv runs over it instead.
void fuzzSnewsConvert(const uint8_t* data, std::size_t size);

// tavik.ini: loaded into one item of every kind, saved and loaded again;
// and loaded by Settings, validated and saved.
void fuzzIni(const uint8_t* data, std::size_t size);

// The reader's own files: the active file as the reader reads it, the read
// list and the kill file. Parts: active file (empty: four groups of 40
// articles), read list, kill file.
void fuzzReaderFiles(const uint8_t* data, std::size_t size);

// A group's native index and group file as the reader loads them: threads
// built, every article opened and laid out. Byte 0: articles the active file
// claims (0-40); parts: .cdx, group file.
void fuzzReaderIndex(const uint8_t* data, std::size_t size);

// The MIME decoder over one article. Byte 0 picks the unlabelled charset;
// the rest is the article, header and body.
void fuzzMimeMessage(const uint8_t* data, std::size_t size);

// Terminal input bytes to key codes, mouse states and Ctrl-Break, fed whole
// and byte by byte.
void fuzzTerminalInput(const uint8_t* data, std::size_t size);

}  // namespace tavik::fuzz
