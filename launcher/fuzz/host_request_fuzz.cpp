// A request line of the headless command host, read and run through the
// command table as qv-host runs it. Offline: only the commands answered at
// once that touch neither the network nor the desktop are run; for the rest
// the line is read and its answer line written, but nothing is dispatched.
// Input: one line.
#include <cstdlib>

#include "app/dispatch.h"
#include "app/host_request.h"
#include "app/startup.h"
#include "core/settings.h"
#include "fuzz_support.h"
#include "support/test_env.h"

namespace {

// Run here: what the table says is answered at once and stays on this
// machine. The commands of installed games run too, since in this empty
// world no game is installed, so none is started.
bool runs_offline(std::string_view name) {
  const auto kind = qv::command_kind(name);
  if (!kind) return true;  // answered with the shell's not-found failure
  return kind->run == qv::Run::at_once &&
         (kind->reach == qv::Reach::this_machine || kind->reach == qv::Reach::installed_games);
}

class QuietHost final : public qv::Host {
 public:
  void emit(std::string_view, const qv::ordered_json& payload) override { (void)qv::to_text(payload); }
  void bring_window_forward() override {}
  void quit() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A private home and registry: game_local, game_launch and the shortcut
  // commands only ever see this empty world, where nothing is installed and
  // so nothing is started.
  static const qv::test::TestEnv env;
  static const bool ready = [] {
    setenv("QV_REGISTRY_DIR", (env.root() / "registry").c_str(), 1);
    qv::prepare_process();
    return true;
  }();
  QV_FUZZ_CHECK(ready);
  static const qv::Settings settings = qv::compiled_settings();
  static QuietHost host;
  static const qv::CommandContext ctx{settings, host};

  const std::string_view line(reinterpret_cast<const char*>(data), size);
  auto request = qv::read_host_request(line);
  if (!request) {
    (void)qv::to_text(qv::ordered_json{{"id", nullptr}, {"error", qv::NOT_A_REQUEST}});
    return 0;
  }
  const qv::ordered_json id = request->id;
  int replies = 0;
  auto reply = [&](qv::Answer answer) {
    ++replies;
    // The line the host writes must read back as JSON, whatever the answer holds.
    QV_FUZZ_CHECK(qv::parse_json(qv::to_text(qv::host_answer_line(id, answer))).has_value());
  };
  if (!runs_offline(request->cmd)) {
    reply(qv::fail("not run offline"));
    return 0;
  }
  if (!qv::dispatch_command(ctx, request->cmd, std::move(request->args), reply)) reply(qv::command_not_found(request->cmd));
  // Every command that is run here is answered before dispatch returns, once.
  QV_FUZZ_CHECK(replies == 1);
  return 0;
}
