// Every input the fuzzers once crashed on, replayed through the same entry
// function: each must now end as the programs promise (a fatal stop
// included). Inputs live in fuzz/regressions/<target>/.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"

namespace tavik::fuzz {
namespace {

std::vector<std::filesystem::path> regressionInputs(const std::string& target) {
  std::vector<std::filesystem::path> inputs;
  std::filesystem::path dir = std::filesystem::path(TAVIK_SOURCE_DIR) / "fuzz" / "regressions" / target;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::string readInput(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzRegressions : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegressions, KeptInputsEndAsPromised) {
  const Target& target = GetParam();
  for (const std::filesystem::path& path : regressionInputs(target.name)) {
    SCOPED_TRACE(path.string());
    std::string input = readInput(path);
    ::testing::internal::CaptureStdout();
    target.entry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ::testing::internal::GetCapturedStdout();
  }
}

// Every entry also takes the empty input and a few stray bytes.
TEST_P(FuzzRegressions, TrivialInputs) {
  const Target& target = GetParam();
  for (const std::string& input : {std::string(), std::string("\xff"), std::string("\n\r\x1a\0", 4)}) {
    ::testing::internal::CaptureStdout();
    target.entry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ::testing::internal::GetCapturedStdout();
  }
}

// Found as a slow input: bringing a SNEWS index of megabytes without a line
// end into step walked back one byte per read. Too big to keep as a file.
TEST(FuzzRegressionsGenerated, SnewsIndexWithoutLineEnds) {
  std::string input("\x00\x00\x01", 3);
  input += "\n--8<--\n" + std::string(4 << 20, 'x') + "\n--8<--\n";
  fuzzIndex(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzRegressions, ::testing::ValuesIn(targets()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavik::fuzz
