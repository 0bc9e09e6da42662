// shell/input_order.h — keeps the player's keys and pointer events in the
// order they were given when the page is slow to take them.
//
// The web view keeps two queues of its own, one for keys and one for the
// pointer, each sending its next event only once the page has answered the
// one before. Between the two queues there is no order: on a busy page a
// click overtakes keys typed before it, or a key overtakes the release of a
// press given before it. This rule lets one event at a time go to the view;
// the next waits until the page has seen it. A pointer move held behind
// another held move replaces it, as the view itself merges queued moves.
// Pure; one thread (the window's).
#pragma once

#include <deque>
#include <utility>
#include <vector>

namespace qv::shell {

enum class InputKind { key, press, move };

template <typename Event>
class InputOrder {
 public:
  // True: pass `event` on now, then ask the page to tell when it has seen
  // it. False: it is held and comes back, in order, from seen() or
  // give_up(); a move it replaced comes back in `merged`.
  bool admit(InputKind kind, Event event, std::vector<Event>& merged) {
    if (!waiting_ && held_.empty()) {
      waiting_ = true;
      return true;
    }
    if (kind == InputKind::move && !held_.empty() && held_.back().first == InputKind::move) {
      merged.push_back(std::move(held_.back().second));
      held_.back().second = std::move(event);
      return false;
    }
    held_.emplace_back(kind, std::move(event));
    return false;
  }

  // The page has seen the event passed on last. Answers the one held event
  // that goes on now (it is then the one waited for), or none.
  std::vector<Event> seen() {
    waiting_ = false;
    std::vector<Event> out;
    if (held_.empty()) return out;
    out.push_back(std::move(held_.front().second));
    held_.pop_front();
    waiting_ = true;
    return out;
  }

  // The page cannot tell what it has seen (it is being replaced, or went
  // quiet): every held event goes on, oldest first, and nothing waits.
  std::vector<Event> give_up() {
    waiting_ = false;
    std::vector<Event> out;
    for (auto& [kind, event] : held_) out.push_back(std::move(event));
    held_.clear();
    return out;
  }

  bool is_waiting() const { return waiting_; }

 private:
  bool waiting_ = false;
  std::deque<std::pair<InputKind, Event>> held_;
};

}  // namespace qv::shell
