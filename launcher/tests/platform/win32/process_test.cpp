#include "platform/process.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/utf8.h"
#include "platform/run_program.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_fixture.h"

namespace qv::platform {
namespace {

using test::utf8_of;

std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The ids of processes whose image path, lower-cased, is `path` lower-cased:
// the comparison the process table makes.
std::vector<std::uint32_t> running(const std::string& path) {
  std::vector<std::uint32_t> pids;
  for (const auto& p : list_processes())
    if (p.exe && lower_case(*p.exe) == lower_case(path)) pids.push_back(p.pid);
  return pids;
}

// Polls until `done` or the deadline, which only a hung game or a lost start
// ever reaches: the test then fails at once instead of holding the suite
// until CTest's time-out.
template <class Predicate>
bool wait_until(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy of the game under a name of its own, so no other test's game is found.
    game_ = folder_.root() / L"Game Folder" / L"qv game.exe";
    std::filesystem::create_directories(game_.parent_path());
    std::filesystem::copy_file(test::test_game(), game_);
  }
  void TearDown() override {
    for (const auto pid : running(utf8_of(game_))) {
      if (HANDLE h = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        ::TerminateProcess(h, 1);
        ::WaitForSingleObject(h, 10000);
        ::CloseHandle(h);
      }
    }
  }
  test::Win32Folder folder_;
  std::filesystem::path game_;
};

TEST_F(ProcessTest, ArgumentsArriveUnchangedAndTheWorkingFolderIsSet) {
  const std::filesystem::path out = folder_.root() / L"echo.txt";
  const std::vector<std::string> args = {"echo", utf8_of(out), "", "two words", "say \"hi\"", "C:\\dir\\",
                                         "C:\\my dir\\", "a\\\\\"b", "/S", "ไทย"};
  ASSERT_TRUE(start_detached(utf8_of(game_), args, utf8_of(folder_.root())));
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(out); })) << "the game never wrote its arguments";
  std::string expected = utf8_of(folder_.root()) + "\n";
  for (std::size_t i = 2; i < args.size(); ++i) expected += args[i] + "\n";
  EXPECT_EQ(test::read_file(out), expected);
}

TEST_F(ProcessTest, ExitCodesAndRefusedStarts) {
  EXPECT_EQ(run_and_wait(utf8_of(game_), {"exit", "7"}).value(), 7);
  EXPECT_EQ(run_quietly_and_wait({utf8_of(game_), "exit", "0"}), 0);
  // The system's own text (Windows and Wine word it differently).
  const std::string not_found = win32::system_error_text(ERROR_FILE_NOT_FOUND);
  const struct { std::string program; std::string error; } refused[] = {
      {"qv game.exe", not_found},
      {utf8_of(folder_.root() / L"missing.exe"), not_found},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.program);
    const auto ran = run_and_wait(r.program, {});
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.failure().message, r.error);
    const auto started = start_detached(r.program, {}, "");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.failure().message, r.error);
    EXPECT_FALSE(run_quietly_and_wait({r.program}));
  }
  // An argument that is not UTF-8 cannot be passed on whole: nothing starts.
  const auto garbled = run_and_wait(utf8_of(game_), {"exit", "7\xC3"});
  ASSERT_FALSE(garbled);
  EXPECT_EQ(garbled.failure().message, win32::system_error_text(ERROR_INVALID_PARAMETER));
}

// Whether this process can make a top-level window: Wine without a display cannot.
bool can_make_windows() {
  HWND window = ::CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return false;
  ::DestroyWindow(window);
  return true;
}

// Whether the test game running as `pid` has made its (hidden) window.
bool has_game_window(DWORD pid) {
  for (HWND window = nullptr; (window = ::FindWindowExW(nullptr, window, L"qv-test-game", nullptr)) != nullptr;) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == pid) return true;
  }
  return false;
}

TEST_F(ProcessTest, AGameIsFoundByItsPathInAnotherLetterCaseAndEndedPlainly) {
  const std::string upper = upper_ascii(utf8_of(game_));
  ASSERT_TRUE(start_detached(upper, {"wait"}, ""));
  ASSERT_TRUE(wait_until([&] { return !running(utf8_of(game_)).empty(); })) << "the game never showed as running";
  const auto pids = running(utf8_of(game_));
  ASSERT_EQ(pids.size(), 1u);
  // A plain end asks the game's window to close, which this game does.
  if (!can_make_windows()) GTEST_SKIP() << "no display: the game has no window a plain end could ask";
  // The process is listed before its window is made; asked earlier, the
  // close would find no window and the game would stay, on a busy machine.
  ASSERT_TRUE(wait_until([&] { return has_game_window(pids[0]); })) << "the game never made its window";
  end_process(pids[0], EndMode::plain);
  ASSERT_TRUE(wait_until([&] { return running(upper).empty(); })) << "the game did not end";
}

TEST_F(ProcessTest, AForcedEndTakesTheGameThatIgnoresAPlainOne) {
  ASSERT_TRUE(start_detached(utf8_of(game_), {"wait"}, ""));
  ASSERT_TRUE(wait_until([&] { return !running(utf8_of(game_)).empty(); })) << "the game never showed as running";
  const auto pid = running(utf8_of(game_)).at(0);
  if (!test::running_under_wine()) {
    end_process(pid, EndMode::forced_with_descendants);
  } else {
    // Wine's taskkill refuses /T; what it can do is the forced end of one
    // process, by the same System32 tool run the same way.
    const std::string taskkill = utf8_of(std::filesystem::path(L"C:\\windows\\system32\\taskkill.exe"));
    EXPECT_EQ(run_quietly_and_wait({taskkill, "/F", "/PID", std::to_string(pid)}), 0);
  }
  ASSERT_TRUE(wait_until([&] { return running(utf8_of(game_)).empty(); })) << "the game did not end";
}

}  // namespace
}  // namespace qv::platform
