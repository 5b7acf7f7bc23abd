// Test helpers for the file tests: each test runs in a fresh temporary folder
// as the current folder, and leaves no open file and no pending fault behind.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/open_files.h"
#include "platform/files.h"
#include "support/error_of.h"
#include "support/program_run.h"

namespace lbc::testing {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    folder_.emplace();
    std::filesystem::current_path(folder_->path());
  }

  void TearDown() override {
    clearSystemFaults();
    stopServingFiles();
    while (anyOpenFile()) {
      try {
        closeFirstOpenFile();
      } catch (const ProgramStop&) {
      }
    }
    std::filesystem::current_path(home_);
    folder_.reset();
  }

  static void writeBytes(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  static std::string readBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static bool exists(const std::string& name) { return std::filesystem::exists(name); }

  // Makes the file read-only for its owner (the program's read-only rule).
  static void makeReadOnly(const std::string& name) {
    std::filesystem::permissions(name, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  }

 private:
  std::filesystem::path home_;
  std::optional<ScratchFolder> folder_;
};

}  // namespace lbc::testing
