#pragma once
// A fresh emulated PC for a test: a host that never paces and never shows
// anything, a data folder of its own in the temporary directory, and
// helpers to put files there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/quiet_host.hpp"
#include "pc/machine.hpp"

namespace testing_support {

using pc::QuietHost;

class TestMachine {
 public:
  explicit TestMachine(std::vector<std::string> args = {}) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (auto& ch : name) {
      if (ch == '/') ch = '_';
    }
    dataDir_ = std::filesystem::temp_directory_path() / ("vexil97-test-" + name);
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);
    pc::MachineConfig config;
    config.dataDir = dataDir_;
    config.args = std::move(args);
    config.startTime = pc::TimeOfDay{12, 0, 0, 0};
    machine_ = std::make_unique<pc::Machine>(config, host_);
  }
  ~TestMachine() {
    machine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  pc::Machine& machine() { return *machine_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(dataDir_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }

 private:
  QuietHost host_;
  std::filesystem::path dataDir_;
  std::unique_ptr<pc::Machine> machine_;
};

}  // namespace testing_support
