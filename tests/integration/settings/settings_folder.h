// A fresh per-user config folder for each test, and the helper program that saves beside it.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zephra::testing {

// HOME and XDG_CONFIG_HOME point into a new temporary folder for as long as this lives.
class SettingsFolder {
  public:
    SettingsFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zephra-settings-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = pattern;
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }
    ~SettingsFolder() { std::filesystem::remove_all(root_); }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

    std::filesystem::path Folder() const { return root_ / "config" / "Tollaby Software"; }
    std::filesystem::path KeyFile() const { return Folder() / "Zephra.conf"; }

    void WriteKeyFile(const std::string& text) const {
        std::filesystem::create_directories(Folder());
        std::ofstream(KeyFile(), std::ios::binary) << text;
    }
    std::string ReadKeyFile() const {
        std::ifstream in(KeyFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::filesystem::path root_;
};

// A settings folder of its own for the length of a test.
class SettingsFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { folder_.emplace(); }
    void TearDown() override { folder_.reset(); }

    std::filesystem::path Folder() const { return folder_->Folder(); }
    std::filesystem::path KeyFile() const { return folder_->KeyFile(); }
    void WriteKeyFile(const std::string& text) const { folder_->WriteKeyFile(text); }
    std::string ReadKeyFile() const { return folder_->ReadKeyFile(); }

  private:
    std::optional<SettingsFolder> folder_;
};

// Starts the helper program with the arguments and the test's environment.
inline pid_t StartSaver(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{ZEPHRA_SETTINGS_SAVER};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// Whether the helper has not exited yet; it stays waitable either way.
inline bool IsRunning(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// The exit code of a helper, or -1 if it did not exit normally.
inline int WaitForSaver(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zephra::testing
