// The Windows single-instance channel between real processes: a probe
// program built around the channel plays the launcher (see
// programs/instance_probe.cpp).
#include "platform/instance_channel.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/command_line.h"
#include "core/json.h"
#include "platform/executable.h"
#include "platform/win32/security.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_fixture.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using test::utf8_of;

fs::path probe() {
  return running_executable().value().parent_path() / L"qv-test-instance_probe.exe";
}

class InstanceChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An app id of this test's own, so no other run's copy is found.
    static int serial = 0;
    app_ = "qv-probe-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++serial);
    ::SetEnvironmentVariableW(L"QV_PROBE_APP", win32::wide_from_utf8(app_)->c_str());
    ::SetEnvironmentVariableW(L"QV_PROBE_LOG", log_.c_str());
    fs::create_directories(elsewhere_);
  }
  void TearDown() override {
    for (const HANDLE process : running_) {
      ::TerminateProcess(process, 1);
      ::WaitForSingleObject(process, 10000);
      ::CloseHandle(process);
    }
  }

  HANDLE start(const std::vector<std::string>& extra_args, const fs::path& cwd) {
    std::vector<std::string> args{utf8_of(probe())};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::wstring line = *win32::wide_from_utf8(windows_command_line(args));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(::CreateProcessW(probe().c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                 cwd.c_str(), &startup, &info));
    ::CloseHandle(info.hThread);
    return info.hProcess;
  }

  std::vector<std::string> log_lines() const { return test::read_lines(log_); }

  // Waits until the log holds `line`; CTest's time-out ends a test that hangs.
  void wait_for_line(const std::string& line) const {
    for (auto lines = log_lines(); std::find(lines.begin(), lines.end(), line) == lines.end(); lines = log_lines())
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  HANDLE start_running_copy() {
    const HANDLE process = start({}, folder_.root());
    running_.push_back(process);
    wait_for_line("ready " + std::to_string(::GetProcessId(process)));
    return process;
  }

  // A later copy, started in another folder: it must end with status 0.
  void hand_over(const std::vector<std::string>& args) {
    const HANDLE process = start(args, elsewhere_);
    DWORD status = 99;
    ::WaitForSingleObject(process, INFINITE);
    ::GetExitCodeProcess(process, &status);
    ::CloseHandle(process);
    EXPECT_EQ(status, 0u);
  }

  std::string handover_line(const std::vector<std::string>& args, const fs::path& cwd) const {
    std::vector<std::string> all{utf8_of(probe())};
    all.insert(all.end(), args.begin(), args.end());
    return to_text(ordered_json{{"args", all}, {"cwd", utf8_of(cwd)}});
  }

  test::Win32Folder folder_;
  std::string app_;
  fs::path log_ = folder_.root() / L"probe.log";
  fs::path elsewhere_ = folder_.root() / L"some folder";
  std::vector<HANDLE> running_;
};

TEST_F(InstanceChannelTest, LaterCopiesHandOverAndACrashedCopyLeavesNothingBehind) {
  const HANDLE first = start_running_copy();
  hand_over({"qvgame://open?game=jx-birch", "two words", "", "ไทย"});
  ASSERT_EQ(log_lines().size(), 2u);
  EXPECT_EQ(log_lines()[1], handover_line({"qvgame://open?game=jx-birch", "two words", "", "ไทย"}, elsewhere_));

  // A claim while the probe holds the mutex, from this process.
  const Handover mine{{"this test"}, "C:\\"};
  EXPECT_EQ(claim_instance(app_, encode_handover(mine)), InstanceClaim::handed_over);
  EXPECT_EQ(log_lines().back(), to_text(ordered_json{{"args", mine.args}, {"cwd", mine.cwd}}));

  // Ended without a word, it leaves neither the mutex nor the pipe in the way.
  ::TerminateProcess(first, 1);
  ::WaitForSingleObject(first, INFINITE);
  start_running_copy();
  hand_over({"after"});
  EXPECT_EQ(log_lines().back(), handover_line({"after"}, elsewhere_));
}

TEST_F(InstanceChannelTest, AReleasedCopyIsNotHandedTo) {
  const HANDLE old = start_running_copy();
  hand_over({"--release"});
  wait_for_line("released " + std::to_string(::GetProcessId(old)));

  // The old copy still runs, yet the next start is a running copy of its own.
  start_running_copy();
  hand_over({"to-the-new-one"});
  EXPECT_EQ(::WaitForSingleObject(old, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(log_lines().back(), handover_line({"to-the-new-one"}, elsewhere_));
}

TEST_F(InstanceChannelTest, AnOversizedMessageIsRefusedAndTheChannelStaysUsable) {
  start_running_copy();
  const std::wstring pipe = L"\\\\.\\pipe\\" + *win32::wide_from_utf8(app_) + L"-" + *win32::current_user_sid();
  win32::Handle peer(
      ::CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(peer) << win32::last_error_text();
  const char header[] = {0x7f, 0, 0, 0, 'x'};  // announces about 2 GB
  DWORD sent = 0;
  ASSERT_TRUE(::WriteFile(peer.h, header, sizeof header, &sent, nullptr));
  char byte = 0;
  DWORD got = 0;
  EXPECT_FALSE(::ReadFile(peer.h, &byte, 1, &got, nullptr));  // closed without an answer
  EXPECT_EQ(got, 0u);

  hand_over({"still-works"});
  ASSERT_EQ(log_lines().size(), 2u);
  EXPECT_EQ(log_lines()[1], handover_line({"still-works"}, elsewhere_));
}

}  // namespace
}  // namespace qv::platform
