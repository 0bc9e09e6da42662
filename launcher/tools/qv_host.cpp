// qv-host — the launcher's command handler without a window, for tests and
// scripts. Never installed.
//
// Reads one JSON request per line on standard input,
//   {"id":1,"cmd":"app_version","args":{}}
// and writes one JSON line per answer, {"id":1,"ok":<result>} or
// {"id":1,"error":"<text>"}, and per event, {"event":"<name>","payload":<json>}.
// Settings of the build are overridden as --<setting-name>=VALUE. It ends when
// standard input closes and every call has been answered.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "app/dispatch.h"
#include "app/test_commands.h"
#include "app/startup.h"

namespace {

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
  // The host holds no lock; the line shows a test that the call was made.
  void release_single_instance() override {
    write_line(qv::ordered_json{{"event", "host://release-single-instance"}, {"payload", nullptr}});
  }

  void begin_call() {
    std::lock_guard lock(mutex_);
    ++open_calls_;
  }
  void answer(const qv::ordered_json& id, const qv::Answer& answer) {
    qv::ordered_json line{{"id", id}};
    if (answer) line["ok"] = *answer;
    else line["error"] = answer.failure().message;
    write_line(line);
    std::lock_guard lock(mutex_);
    --open_calls_;
    idle_.notify_all();
  }
  void wait_for_all_answers() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return open_calls_ == 0; });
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
    auto applied = qv::override_setting(settings, argv[i]);
    if (!applied) {
      std::fprintf(stderr, "qv-host: %s\n", applied.failure().message.c_str());
      return 2;
    }
  }
  qv::prepare_process();
  static StdoutHost host;
  static const qv::Settings kept = settings;
  static const qv::CommandContext ctx{kept, host};

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    auto request = qv::parse_json_noting_duplicates(line);
    if (!request || !request->value.is_object() || !request->value.contains("cmd") ||
        !request->value["cmd"].is_string()) {
      host.write_line(qv::ordered_json{{"id", nullptr}, {"error", "qv-host: not a request"}});
      continue;
    }
    const qv::ordered_json id = qv::as_answer(request->value.value("id", qv::json()));
    const std::string cmd = request->value["cmd"].get<std::string>();
    host.begin_call();
    auto reply = [id](qv::Answer answer) { host.answer(id, answer); };
    auto args = qv::arguments_of(std::move(*request), "args");
    if (qv::dispatch_test_command(ctx, cmd, args, reply)) continue;
    if (!qv::dispatch_command(ctx, cmd, std::move(args), reply))
      host.answer(id, qv::command_not_found(cmd));
  }
  host.wait_for_all_answers();
  std::fflush(stdout);
  // Workers may still be parked in the runtime: end without static destructors.
  std::_Exit(0);
}
