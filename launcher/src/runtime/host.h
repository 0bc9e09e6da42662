// runtime/host.h — what a command body may use beside its arguments: the
// settings, events to the page and the window. The desktop shell and the
// headless command host each provide one.
#pragma once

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

  // Stops this copy being the one that later starts hand over to, so that a
  // successor it starts itself (a restart, an updated launcher) runs instead
  // of handing over to a copy that is about to end. Call before starting the
  // successor. Nothing where there is no such channel. Any thread.
  virtual void release_single_instance() {}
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
