// The launcher's entry point: the order of start-up, and the one place that
// sees both the command handler and the window.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "app/assets.h"
#include "app/dispatch.h"
#include "app/second_instance.h"
#include "app/setup.h"
#include "app/startup.h"
#include "app/test_build/test_commands.h"
#include "platform/folders.h"
#include "platform/thread.h"
#include "runtime/runtime.h"
#include "shell/shell.h"
#include "shell/single_instance.h"

namespace {

constexpr std::size_t STARTUP_STACK_BYTES = 8 * 1024 * 1024;

// The window side of what a command body may use.
class WindowHost final : public qv::Host {
 public:
  void emit(std::string_view event, const qv::ordered_json& payload) override { qv::shell::emit(event, payload); }
  void bring_window_forward() override { qv::shell::bring_window_forward(); }
  void quit() override { qv::shell::quit(); }
  qv::Result<qv::Unit> start_successor(const std::function<qv::Result<qv::Unit>()>& start) override {
    return qv::shell::hand_over_to_successor(start);
  }
};

[[noreturn]] void fail_to_run(std::string_view why) {
  std::fprintf(stderr, "error while running QV-GAME: %.*s\n", static_cast<int>(why.size()), why.data());
  std::fflush(stderr);
  _exit(1);
}

struct LaunchOptions {
  bool allow_automation = false;
  bool keep_decorations_moving = false;
};

// A shipped build takes no arguments of its own (a deep link is read by the
// setup step). A test build also takes the settings as --<name>=VALUE,
// --automation, which lets WebDriver drive the window, and
// --decorations-moving, which keeps the endless decorations moving without
// a GPU.
LaunchOptions read_launch_options(int argc, char** argv, qv::Settings& settings) {
  LaunchOptions launch;
#ifdef QV_TEST_BUILD
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("--")) continue;
    if (arg == "--automation") {
      launch.allow_automation = true;
      continue;
    }
    if (arg == "--decorations-moving") {
      launch.keep_decorations_moving = true;
      continue;
    }
    if (auto applied = qv::override_setting(settings, arg); !applied) {
      std::fprintf(stderr, "QV-GAME: %s\n", applied.failure().message.c_str());
      _exit(2);
    }
  }
#else
  (void)argc;
  (void)argv;
  (void)settings;
#endif
  return launch;
}

// The context is built on a thread of its own with a large stack; the main
// thread keeps the executable's default one.
qv::AppContext build_context_on_startup_thread(const qv::Settings& settings) {
  std::optional<qv::AppContext> built;
  if (!qv::platform::run_on_thread_with_stack(
          STARTUP_STACK_BYTES, [&] { built = qv::build_app_context(qv::EMBEDDED_ASSETS, settings); }))
    fail_to_run("the start-up thread could not be created");
  return std::move(*built);
}

qv::shell::Options window_options(const qv::AppContext& app, const qv::CommandContext& ctx,
                                  const LaunchOptions& launch) {
  qv::shell::Options o;
  o.app_name = app.product_name;
  o.version = app.version;
  o.window = app.window;
  o.grant = app.permissions;
  o.icon_png = app.icon_png;
  const auto app_data = qv::platform::known_folder(qv::platform::KnownFolder::roaming_app_data);
  if (!app_data) fail_to_run("the application data folder is unknown (no HOME)");
  o.data_dir = *app_data / app.identifier / "webview";
  o.cache_dir = *app_data / app.identifier / "webview-cache";
  o.commands = [&ctx](std::string_view name, qv::JsonWithDuplicates args, qv::shell::CommandReply reply) {
    if (qv::dispatch_test_command(ctx, name, args, reply)) return true;
    return qv::dispatch_command(ctx, name, std::move(args), std::move(reply));
  };
  o.command_not_found = qv::command_not_found;
  const qv::AssetTable* assets = app.assets;
  o.files = [assets](std::string_view key) -> std::optional<qv::shell::PageFile> {
    auto bytes = qv::lookup_asset(*assets, key);
    if (!bytes) return std::nullopt;
    return qv::shell::PageFile{std::move(*bytes), std::string(qv::asset_content_type(key))};
  };
  o.allow_automation = launch.allow_automation;
  o.keep_decorations_moving = launch.keep_decorations_moving;
#ifdef QV_TEST_BUILD
  // The web view loads pictures from the maker's servers itself: it must
  // trust the test CA that the back end is given.
  if (!ctx.settings.ca_file.empty()) {
    o.test_ca_file = ctx.settings.ca_file;
    o.test_ca_servers = {ctx.settings.api_base, ctx.settings.picture_url_prefix()};
  }
#endif
  return o;
}

// Starts the program again in place of this process (the page's restart).
[[noreturn]] void restart(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The new program must become the running copy, not hand over to this one.
  qv::shell::release_single_instance();
  execv("/proc/self/exe", argv.data());
  fail_to_run("the program could not be started again");
}

}  // namespace

int main(int argc, char** argv) {
  qv::prepare_process();
  const std::vector<std::string> original_args(argv, argv + argc);

  static qv::Settings settings = qv::compiled_settings();
  const LaunchOptions launch = read_launch_options(argc, argv, settings);
  static const qv::AppContext app = build_context_on_startup_thread(settings);

  // A later copy ends here, before GTK starts or any window exists.
  if (qv::shell::claim_single_instance(app.identifier, original_args) == qv::shell::InstanceClaim::handed_over)
    _exit(0);
  qv::remove_leftovers_of_earlier_runs();
  qv::start_runtime();
  static WindowHost host;
  qv::shell::listen_for_later_copies(
      [](qv::shell::Handover later) { qv::on_second_instance(host, later.args, later.cwd); });

  if (auto ready = qv::shell::init(&argc, &argv); !ready) fail_to_run(ready.failure().message);

  static const qv::CommandContext ctx{settings, host};
  if (auto made = qv::shell::create_main_window(window_options(app, ctx, launch)); !made) {
    std::fprintf(stderr, "QV-GAME: %s\n", made.failure().message.c_str());
    _exit(1);
  }

  qv::app_setup(original_args);

  const int status = qv::shell::run();
  // From here on a new start must not hand over to this ending copy.
  qv::shell::release_single_instance();
  if (qv::shell::restart_requested()) restart(original_args);
  // Runtime workers may still be parked: end without static destructors.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}
