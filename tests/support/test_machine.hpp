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
#include "support/scratch_dir.hpp"

namespace testing_support {

using pc::QuietHost;

class TestMachine {
 public:
  explicit TestMachine(std::vector<std::string> args = {}) : dataDir_("vexil97-test-") {
    pc::MachineConfig config;
    config.dataDir = dataDir_.path();
    config.args = std::move(args);
    config.startTime = pc::TimeOfDay{12, 0, 0, 0};
    machine_ = std::make_unique<pc::Machine>(config, host_);
  }
  pc::Machine& machine() { return *machine_; }
  const std::filesystem::path& dataDir() const { return dataDir_.path(); }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(dataDir_.path() / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }

 private:
  QuietHost host_;
  ScratchDir dataDir_;
  std::unique_ptr<pc::Machine> machine_;
};

}  // namespace testing_support
