// qv-host — the launcher's command handler without a window, for tests and
// scripts. Never installed.
//
// Reads one JSON request per line on standard input,
//   {"id":1,"cmd":"app_version","args":{}}
// and writes one JSON line per answer, {"id":1,"ok":<result>} or
// {"id":1,"error":"<text>"}, and per event, {"event":"<name>","payload":<json>}.
// In a test build the settings of the build are overridden as
// --<setting-name>=VALUE; a release build refuses every argument. It ends soon
// after standard input closes: calls that answer within END_GRACE of that
// still answer, the tasks still running then are dropped without an answer,
// as the launcher's are when it ends. A line longer than MAX_REQUEST_LINE is
// answered with an error and never held whole.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "app/dispatch.h"
#include "app/host_request.h"
#include "app/test_build/test_commands.h"
#include "app/startup.h"
#include "runtime/runtime.h"

namespace {

// Far above any request a test sends; the page's largest arguments are a few
// kilobytes.
constexpr std::size_t MAX_REQUEST_LINE = 4 * 1024 * 1024;

// Long enough for the answers already on their way (a refused argument, a
// refused connection), short enough that a script that closes the input is
// not held by a transfer or an installer that may never end.
constexpr std::chrono::milliseconds END_GRACE{500};

enum class LineRead { line, too_long, end };

// The next line of `in` without its "\n", read a piece at a time: past `cap`
// bytes the rest of the line is skipped, not kept. A last line without "\n"
// still counts.
LineRead read_request_line(std::istream& in, std::string& line, std::size_t cap) {
  line.clear();
  bool too_long = false, any = false;
  char piece[64 * 1024];
  for (;;) {
    in.getline(piece, sizeof piece);
    const auto got = static_cast<std::size_t>(in.gcount());
    // A "\n" reached is counted in `got`; a full piece sets only failbit, the
    // end of input eofbit.
    const bool ended = !in.fail() && !in.eof();
    const bool full = in.fail() && !in.eof() && !in.bad();
    const std::size_t bytes = ended ? got - 1 : got;
    any = any || got > 0;
    if (!too_long && line.size() + bytes > cap) {
      too_long = true;
      std::string().swap(line);
    }
    if (!too_long) line.append(piece, bytes);
    if (!full) break;
    in.clear();  // the line goes on
  }
  if (!any) return LineRead::end;
  return too_long ? LineRead::too_long : LineRead::line;
}

class StdoutHost final : public qv::Host {
 public:
  // One lock for answers and events, so each line is whole and an answer
  // never overtakes the events sent before it.
  void write_line(const qv::ordered_json& line) {
    std::lock_guard lock(mutex_);
    const std::string text = qv::to_text(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

  void emit(std::string_view event, const qv::ordered_json& payload) override {
    write_line(qv::ordered_json{{"event", event}, {"payload", payload}});
  }
  void bring_window_forward() override { write_line(qv::ordered_json{{"event", "host://window-forward"}, {"payload", nullptr}}); }
  void quit() override { write_line(qv::ordered_json{{"event", "host://quit"}, {"payload", nullptr}}); }
  // The host holds no lock; the line shows a test that the lock would have
  // been given up, which happens only once the successor has started.
  qv::Result<qv::Unit> start_successor(const std::function<qv::Result<qv::Unit>()>& start) override {
    auto started = start();
    if (started) write_line(qv::ordered_json{{"event", "host://release-single-instance"}, {"payload", nullptr}});
    return started;
  }

  // The last output: nothing is written after it, since the process ends
  // while the lock is held.
  [[noreturn]] void end_output() {
    mutex_.lock();
    std::fflush(stdout);
    std::_Exit(0);
  }

  void begin_call() {
    std::lock_guard lock(mutex_);
    ++open_calls_;
  }
  void answer(const qv::ordered_json& id, const qv::Answer& answer) {
    write_line(qv::host_answer_line(id, answer));
    std::lock_guard lock(mutex_);
    --open_calls_;
    idle_.notify_all();
  }
  void wait_for_answers(std::chrono::milliseconds at_most) {
    std::unique_lock lock(mutex_);
    idle_.wait_for(lock, at_most, [&] { return open_calls_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int open_calls_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  qv::Settings settings = qv::compiled_settings();
  for (int i = 1; i < argc; ++i) {
#ifdef QV_TEST_BUILD
    auto applied = qv::override_setting(settings, argv[i]);
#else
    const qv::Result<qv::Unit> applied = qv::fail(std::string("a release build takes no settings: ") + argv[i]);
#endif
    if (!applied) {
      std::fprintf(stderr, "qv-host: %s\n", applied.failure().message.c_str());
      return 2;
    }
  }
  qv::prepare_process();
  qv::remove_leftovers_of_earlier_runs();
  qv::start_runtime();
  static StdoutHost host;
  static const qv::Settings kept = settings;
  static const qv::CommandContext ctx{kept, host};

  std::string line;
  for (LineRead read; (read = read_request_line(std::cin, line, MAX_REQUEST_LINE)) != LineRead::end;) {
    if (read == LineRead::too_long) {
      host.write_line(qv::ordered_json{{"id", nullptr}, {"error", "qv-host: request line too long"}});
      continue;
    }
    if (line.empty()) continue;
    auto request = qv::read_host_request(line);
    if (!request) {
      host.write_line(qv::ordered_json{{"id", nullptr}, {"error", qv::NOT_A_REQUEST}});
      continue;
    }
    const qv::ordered_json id = request->id;
    host.begin_call();
    auto reply = [id](qv::Answer answer) { host.answer(id, answer); };
    if (qv::dispatch_test_command(ctx, request->cmd, request->args, reply)) continue;
    if (!qv::dispatch_command(ctx, request->cmd, std::move(request->args), reply))
      host.answer(id, qv::command_not_found(request->cmd));
  }
  host.wait_for_answers(END_GRACE);
  // Under the lock, so no answer is cut in half; tasks still running are
  // dropped, and workers may be parked in the runtime: end without static
  // destructors.
  host.end_output();
}
