// runtime/host.h — what a command body may use beside its arguments: the
// settings, events to the page and the window. The desktop shell and the
// headless command host each provide one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "core/settings.h"

namespace qv {

class Host {
 public:
  virtual ~Host() = default;

  // Sends an event to the page. Any thread. Events and answers reach the page
  // in the order they were sent, so an answer never overtakes its events.
  virtual void emit(std::string_view event, const ordered_json& payload) = 0;

  // Brings the window "main" forward (unminimise, show, focus); nothing when
  // there is no window. Any thread.
  virtual void bring_window_forward() = 0;

  // Ends the application through the event loop (the window closes). Any thread.
  virtual void quit() = 0;

  // Starts a successor of this copy through `start` (an updated launcher's
  // installer) and lets it become the copy that later starts hand over to:
  // this copy gives that up only once `start` has succeeded, and stays the
  // running copy when it fails. Answers what `start` answered. Where there is
  // no such channel it only runs `start`. Any thread.
  virtual Result<Unit> start_successor(const std::function<Result<Unit>()>& start) { return start(); }
};

// Handed to every command body; lives as long as the process.
struct CommandContext {
  const Settings& settings;
  Host& host;
};

}  // namespace qv

namespace qv {

// What a command answers: a JSON value (records in field order, generic
// values with sorted keys) or the failure text the page shows.
using Answer = Result<ordered_json>;

}  // namespace qv
