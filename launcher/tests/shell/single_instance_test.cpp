// The single-instance channel between real processes: a probe program built
// around the channel plays the launcher (see programs/single_instance_probe.cpp).
#include "shell/single_instance.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "platform/url_scheme.h"
#include "support/test_env.h"

extern char** environ;

namespace qv::shell {
namespace {

namespace fs = std::filesystem;

const std::string PROBE = QV_BIN_DIR "/qv-test-single_instance_probe";

struct Child {
  pid_t pid = -1;
  fs::path out, err;
};

Child start(const std::string& program, const std::vector<std::string>& extra_args, const fs::path& cwd,
            const fs::path& logs) {
  static int serial = 0;
  Child child;
  child.out = logs / ("out-" + std::to_string(++serial));
  child.err = logs / ("err-" + std::to_string(serial));
  std::vector<std::string> args{program};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(posix_spawnp(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// The exit status, or -1 when it ended by a signal.
int wait_for(const Child& child) {
  int status = 0;
  if (waitpid(child.pid, &status, 0) != child.pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  SingleInstanceTest() {
    setenv("QV_PROBE_LOG", log_.c_str(), 1);
    fs::create_directories(elsewhere_);
  }
  ~SingleInstanceTest() override {
    while (!running_.empty()) kill_hard(running_.back());
    unsetenv("QV_PROBE_LOG");
  }

  void kill_hard(Child child) {
    kill(child.pid, SIGKILL);
    (void)wait_for(child);
    std::erase_if(running_, [&](const Child& c) { return c.pid == child.pid; });
  }

  std::vector<std::string> log_lines() const { return test::read_lines(log_); }

  // Waits until the log holds `line` (a generous limit, only so that a broken
  // build fails instead of hanging).
  bool wait_for_line(const std::string& line) const {
    for (int i = 0; i < 1200; ++i) {
      for (const auto& l : log_lines())
        if (l == line) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  Child start_running_copy() {
    Child c = start(PROBE, {}, env_.root(), env_.root());
    running_.push_back(c);
    EXPECT_TRUE(wait_for_line("ready " + std::to_string(c.pid)));
    return c;
  }

  // A later copy: it must end with status 0 and write nothing.
  void hand_over(const std::vector<std::string>& args) {
    Child c = start(PROBE, args, elsewhere_, env_.root());
    EXPECT_EQ(wait_for(c), 0);
    EXPECT_EQ(test::read_file(c.out), "");
    EXPECT_EQ(test::read_file(c.err), "");
  }

  static std::string handover_line(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<std::string> all{PROBE};
    all.insert(all.end(), args.begin(), args.end());
    return to_text(ordered_json{{"args", all}, {"cwd", cwd.string()}});
  }

  test::TestEnv env_;
  fs::path log_ = env_.root() / "probe.log";
  fs::path elsewhere_ = env_.root() / "some folder";
  std::vector<Child> running_;
};

TEST_F(SingleInstanceTest, LaterCopiesHandOverArgumentsAndFolderAndEndQuietly) {
  start_running_copy();
  hand_over({"qvgame://open?game=jx-birch", "two words", ""});
  hand_over({});
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], handover_line({"qvgame://open?game=jx-birch", "two words", ""}, elsewhere_));
  EXPECT_EQ(lines[2], handover_line({}, elsewhere_));
}

TEST_F(SingleInstanceTest, ACopyThatCrashedLeavesNoObstacle) {
  Child crashed = start_running_copy();
  kill_hard(crashed);
  ASSERT_TRUE(fs::exists(env_.root() / "runtime" / "qv-probe.sock"));  // the stale socket

  Child next = start_running_copy();
  hand_over({"after"});
  EXPECT_EQ(log_lines().back(), handover_line({"after"}, elsewhere_));
}

TEST_F(SingleInstanceTest, AReleasedCopyIsNotHandedTo) {
  Child old = start_running_copy();
  hand_over({"--release"});
  ASSERT_TRUE(wait_for_line("released " + std::to_string(old.pid)));

  // The old copy still runs, yet the next start is a running copy of its own.
  Child fresh = start_running_copy();
  hand_over({"to-the-new-one"});
  EXPECT_EQ(kill(old.pid, 0), 0);
  EXPECT_EQ(log_lines().back(), handover_line({"to-the-new-one"}, elsewhere_));
}

TEST_F(SingleInstanceTest, ASuccessorTakesOverOnlyOnceItHasStarted) {
  // Started while the old copy still holds the lock, the successor waits for
  // it instead of handing over, and becomes the running copy.
  Child old = start_running_copy();
  hand_over({"--successor"});
  ASSERT_TRUE(wait_for_line("successor " + std::to_string(old.pid)));
  std::string successor;
  for (int i = 0; i < 1200 && successor.empty(); ++i) {
    for (const auto& l : log_lines())
      if (l.starts_with("ready ") && l != "ready " + std::to_string(old.pid)) successor = l.substr(6);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(successor.empty()) << "the successor never became the running copy";
  running_.push_back(Child{std::stoi(successor), {}, {}});
  hand_over({"to-the-successor"});
  EXPECT_EQ(log_lines().back(), handover_line({"to-the-successor"}, elsewhere_));

  // One that cannot start leaves the old copy the running one.
  kill_hard(running_.back());
  kill_hard(old);
  Child kept = start_running_copy();
  hand_over({"--failing-successor"});
  ASSERT_TRUE(wait_for_line("kept " + std::to_string(kept.pid)));
  // Bounded: a copy that found the lock free would run on instead of ending.
  running_.push_back(start(PROBE, {"still-the-old-copy"}, elsewhere_, env_.root()));
  EXPECT_TRUE(wait_for_line(handover_line({"still-the-old-copy"}, elsewhere_)));
  EXPECT_FALSE(fs::exists(env_.root() / "runtime" / "qv-probe.sock.aside"));
}

TEST_F(SingleInstanceTest, AnOversizedMessageIsRefusedAndTheChannelStaysUsable) {
  start_running_copy();
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (env_.root() / "runtime" / "qv-probe.sock").string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const char header[] = {0x7f, 0, 0, 0, 'x'};  // announces about 2 GB
  ASSERT_EQ(send(fd, header, sizeof header, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof header));
  char byte = 0;
  EXPECT_EQ(recv(fd, &byte, 1, 0), 0);  // closed without an answer
  close(fd);

  hand_over({"still-works"});
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], handover_line({"still-works"}, elsewhere_));
}

TEST_F(SingleInstanceTest, APeerOfAnotherUserIsNotHeard) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  start_running_copy();
  // Let the other user reach the socket, so that only the peer check stands in its way.
  const fs::path path = env_.root() / "runtime" / "qv-probe.sock";
  fs::permissions(env_.root(), fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(path, fs::perms::all);
  const std::string message = encode_handover({{PROBE, "qvgame://open?game=intruder"}, "/"});
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(11);
    (void)send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    char ack = 0;
    _exit(recv(fd, &ack, 1, 0) == 1 ? 12 : 0);  // closed (or reset) without an answer
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  hand_over({"own-user"});
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], handover_line({"own-user"}, elsewhere_));
}

TEST_F(SingleInstanceTest, ChannelDescriptorsAreNotInherited) {
  Child running = start_running_copy();
  const fs::path fds = "/proc/" + std::to_string(running.pid) + "/fd";
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(fds)) {
    std::error_code ec;
    const std::string target = fs::read_symlink(entry.path(), ec).string();
    if (!target.starts_with("socket:") && !target.ends_with("qv-probe.lock")) continue;
    const std::string info = test::read_file("/proc/" + std::to_string(running.pid) + "/fdinfo/" +
                                             entry.path().filename().string());
    const auto at = info.find("flags:");
    ASSERT_NE(at, std::string::npos);
    const unsigned long flags = std::stoul(info.substr(at + 6), nullptr, 8);
    SCOPED_TRACE(target);
    EXPECT_NE(flags & O_CLOEXEC, 0u);
    ++checked;
  }
  EXPECT_GE(checked, 2);  // the lock and the listening socket
}

TEST_F(SingleInstanceTest, ALinkOpenedOnTheDesktopReachesTheRunningCopy) {
  start_running_copy();
  platform::register_url_scheme_handler(PROBE);  // with the system's own xdg-mime
  // The desktop-neutral road of xdg-open, which only asks that a display be named.
  for (const char* v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
    unsetenv(v);
  if (getenv("DISPLAY") == nullptr) setenv("DISPLAY", ":none", 1);
  setenv("BROWSER", "false", 1);  // never a real browser, should the handler be missed
  Child opener = start("xdg-open", {"qvgame://open?game=jx-birch"}, elsewhere_, env_.root());
  EXPECT_EQ(wait_for(opener), 0) << test::read_file(opener.err);
  unsetenv("BROWSER");
  EXPECT_EQ(log_lines().back(), handover_line({"qvgame://open?game=jx-birch"}, elsewhere_));
}

}  // namespace
}  // namespace qv::shell
