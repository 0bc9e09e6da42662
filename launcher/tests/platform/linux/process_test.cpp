#include "platform/process.h"
#include "platform/linux/linux_spawn.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "support/test_env.h"

namespace qv::platform {
namespace {

// An installer saved while another start's child was between its fork and
// its exec: that child holds a copy of the installer's write descriptor
// until its exec. The installer's own start waits for that window to close
// instead of failing with "Text file busy". The overlap is made, not hoped
// for: the test's child stands for the held start, and is let go only once
// the installer's start has found the window taken.
TEST(ProcessTest, AProgramSavedDuringAnotherStartStillStarts) {
  test::TestEnv env;
  const std::filesystem::path installer = env.root() / "installer";
  const int written = ::open(installer.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  ASSERT_GE(written, 0);
  constexpr std::string_view script = "#!/bin/sh\nexit 7\n";
  ASSERT_EQ(::write(written, script.data(), script.size()), static_cast<ssize_t>(script.size()));

  int hold[2];
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  pid_t held = -1;
  bool let_go = false;
  const auto let_the_held_start_go = [&] {
    let_go = true;
    ::close(hold[1]);
    ::waitpid(held, nullptr, 0);  // its copy of the descriptor went with it
    linux_spawn::close_held_window();
  };
  linux_spawn::hold_window_for_tests(let_the_held_start_go);
  held = ::fork();
  if (held == 0) {
    ::close(hold[1]);
    char c;
    [[maybe_unused]] const ssize_t n = ::read(hold[0], &c, 1);
    ::_exit(0);
  }
  ASSERT_GT(held, 0);
  ::close(hold[0]);
  ::close(written);  // saved, as write_private_file leaves it

  const Result<int> ran = run_and_wait(installer.string(), {});
  EXPECT_TRUE(let_go) << "the start did not wait for the other one";
  if (!let_go) let_the_held_start_go();
  ASSERT_TRUE(ran) << ran.failure().message;
  EXPECT_EQ(*ran, 7);
}

}  // namespace
}  // namespace qv::platform
