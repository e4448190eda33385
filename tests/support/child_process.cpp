// Scratch folders that a death test's child shares with its parent on every system.
#include "child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace loftan::test {
namespace {

constexpr const char* kRunIdVariable = "LOFTAN_TEST_RUN_ID";
constexpr int kRunIdLength = 8;

std::string RandomLetters(int count) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 generator(seed());
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  std::string text;
  for (int i = 0; i < count; ++i) text += kLetters[pick(generator)];
  return text;
}

// One ID for the whole test process; a death test's child reads its parent's from the
// environment it inherited.
const std::string& RunId() {
  static const std::string id = [] {
    if (const char* inherited = std::getenv(kRunIdVariable)) return std::string(inherited);
    std::string made = RandomLetters(kRunIdLength);
#ifdef _WIN32
    _putenv_s(kRunIdVariable, made.c_str());
#else
    setenv(kRunIdVariable, made.c_str(), 1);
#endif
    return made;
  }();
  return id;
}

std::string RunningTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name =
      info == nullptr ? "run" : std::string(info->test_suite_name()) + "." + info->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

}  // namespace

std::string TestFolder(const std::string& prefix) {
  // Calls are counted per test, so the child (which runs only its test) counts as the parent.
  static std::string counted_test;
  static std::vector<std::pair<std::string, int>> counts;
  const std::string test = RunningTestName();
  if (test != counted_test) {
    counted_test = test;
    counts.clear();
  }
  auto found = std::find_if(counts.begin(), counts.end(),
                            [&](const auto& entry) { return entry.first == prefix; });
  if (found == counts.end()) found = counts.insert(counts.end(), {prefix, 0});
  const int number = ++found->second;

  std::string folder =
      std::string(LOFTAN_OUTPUT_DIR) + "/runs/" + prefix + "-" + test + "-" + RunId();
  if (number > 1) folder += "-" + std::to_string(number);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder)) {
    ADD_FAILURE() << "cannot make the folder " << folder << ": " << error.message();
  }
  return folder;
}

}  // namespace loftan::test
