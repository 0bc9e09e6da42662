/*
 * Claims the single-instance channel by encoding a hand-over with our arguments and working
 * folder, and, on the running copy, moves each later copy's hand-over onto the main context, where
 * the kept `deliver` function receives it. Each hand-over travels in its own heap-allocated
 * Pending box, which free_pending deletes once delivery is done; releasing and passing to a
 * successor go straight to platform.
 */
#include "shell/single_instance.h"

#include <glib.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace qv::shell {
namespace {

// One hand-over waiting for the main context; `deliver` points at the function kept by
// listen_for_later_copies, which is never deleted.
struct Pending {
  const std::function<void(Handover)>* deliver;
  Handover handover;
};

// Runs once: G_SOURCE_REMOVE ends the source, and GLib then calls free_pending on the box.
gboolean deliver_pending(gpointer user) {
  const auto* pending = static_cast<Pending*>(user);
  (*pending->deliver)(pending->handover);
  return G_SOURCE_REMOVE;
}

void free_pending(gpointer user) { delete static_cast<Pending*>(user); }

}  // namespace

InstanceClaim claim_single_instance(std::string_view app_id, std::vector<std::string> args) {
  Handover mine{std::move(args), {}};
  std::error_code ec;
  // With the error_code overload, a working folder that cannot be read throws nothing: `cwd` in
  // the hand-over stays empty and the claim still goes ahead.
  const auto cwd = std::filesystem::current_path(ec);
  if (!ec) {
    // u8string gives char8_t text, so its bytes are copied into the std::string one by one.
    const auto text = cwd.u8string();
    mine.cwd.assign(text.begin(), text.end());
  }
  return platform::claim_instance(app_id, encode_handover(mine));
}

void listen_for_later_copies(std::function<void(Handover)> deliver) {
  // Kept for the life of the process, like the channel itself.
  const auto* kept = new std::function<void(Handover)>(std::move(deliver));
  platform::listen_for_later_copies([kept](Handover later) {
    // Runs at once when the channel already calls on the main thread.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver_pending, new Pending{kept, std::move(later)},
                               free_pending);
  });
}

void release_single_instance() { platform::release_instance(); }

Result<Unit> hand_over_to_successor(const std::function<Result<Unit>()>& start) {
  return platform::hand_over_to_successor(start);
}

}  // namespace qv::shell
