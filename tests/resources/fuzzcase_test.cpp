// The stored fuzz cases: every file in tests/fuzz/<target>/ (the seeds and
// each input a fuzzer ever found a fault with) goes through the same entry
// the fuzz target uses, and must end normally or through the run-time error
// report, with every promise the entry checks kept. Built with the
// sanitizers (make test-sanitize), a fault that comes back is reported here
// without a fuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/entries.hpp"

namespace vexil::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path& CaseRoot() {
  static const fs::path root = fs::path(VEXIL_SOURCE_DIR) / "tests" / "fuzz";
  return root;
}

struct Case {
  std::string target;
  fs::path file;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  std::error_code ec;
  for (const auto& dir : fs::directory_iterator(CaseRoot(), ec)) {
    if (!dir.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(dir.path(), ec)) {
      if (file.is_regular_file()) cases.push_back({dir.path().filename().string(), file.path()});
    }
  }
  std::sort(cases.begin(), cases.end(),
            [](const Case& a, const Case& b) { return a.file < b.file; });
  return cases;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzCases, EveryFolderIsATargetAndEveryTargetHasSeeds) {
  std::vector<std::string> folders;
  for (const auto& dir : fs::directory_iterator(CaseRoot())) {
    if (!dir.is_directory()) continue;
    const std::string name = dir.path().filename().string();
    folders.push_back(name);
    EXPECT_NE(FindEntry(name), nullptr) << "tests/fuzz/" << name << " names no fuzz entry";
  }
  for (const Entry& entry : Entries()) {
    EXPECT_NE(std::find(folders.begin(), folders.end(), entry.name), folders.end())
        << "no tests/fuzz/" << entry.name;
    const fs::path dir = CaseRoot() / std::string(entry.name);
    EXPECT_TRUE(fs::is_directory(dir) && !fs::is_empty(dir)) << entry.name << " has no seeds";
  }
}

class FuzzCase : public ::testing::TestWithParam<Case> {};

TEST_P(FuzzCase, EndsNormallyOrThroughTheErrorReport) {
  const Case& c = GetParam();
  const Entry* entry = FindEntry(c.target);
  ASSERT_NE(entry, nullptr) << c.target;
  const std::vector<uint8_t> bytes = ReadAll(c.file);
  try {
    entry->feed(bytes);
  } catch (const InvariantBroken& broken) {
    ADD_FAILURE() << c.file << ": " << broken.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << c.file << ": escaped " << e.what();
  }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.target + "_" + info.param.file.filename().string();
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Stored, FuzzCase, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace vexil::fuzz
