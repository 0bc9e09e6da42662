// shell/input_order.h — keeps the player's keys and pointer events in the
// order they were given when the page is slow to take them.
//
// The web view keeps a queue of its own for keys and one for the pointer's
// presses, releases, crossings and moves; it sends a queue's next event only
// once the page has answered the one before. Between the two queues there is
// no order: on a busy page a click overtakes keys still queued, or a key
// overtakes the release of a press given before it. This rule keeps both of
// the view's queues empty: an event goes to the view only when nothing of its
// own queue is on its way to the page, so the view sends it at once, and the
// page takes the events of both queues in the order they went. An event that
// the view would queue waits here instead, and so does everything given after
// it. Keys and pointer events of the two queues still go side by side: a move
// never waits for a key, nor a key for a move.
//
// Wheel steps never wait for the page: the view's own wheel queue merges the
// steps that pile up behind one the page has not answered, and a step held
// here for its turn would keep it from doing so. They wait only behind events
// held here, so a step given after a click cannot scroll the page before it.
// A held move right behind another held move replaces it, as the view merges
// its queued moves.
// Pure; one thread (the window's).
#pragma once

#include <algorithm>
#include <array>
#include <deque>
#include <utility>
#include <vector>

namespace qv::shell {

enum class InputKind { key, pointer, move, wheel };

template <typename Event>
class InputOrder {
 public:
  // A number that stands for everything passed on so far: the page is asked
  // to tell when it has seen it, and seen() takes it back.
  using Mark = unsigned long;

  // True: pass `event` on now. False: it is held and comes back, in order,
  // from release() or give_up(); a move it replaced comes back in `merged`.
  bool admit(InputKind kind, Event event, std::vector<Event>& merged) {
    if (held_.empty() && can_go(kind)) {
      pass(kind);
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

  // True when something passed on has not been asked about yet.
  bool needs_asking() const { return asked_ < passed_; }

  // The mark to ask the page about now, for everything passed on so far.
  Mark ask() {
    asked_ = passed_;
    return passed_;
  }

  // The page has seen everything passed on up to `mark`.
  void seen(Mark mark) { seen_ = std::max(seen_, mark); }

  // The held events that can go on now, oldest first; each is then on its way.
  std::vector<Event> release() {
    std::vector<Event> out;
    while (!held_.empty() && can_go(held_.front().first)) {
      pass(held_.front().first);
      out.push_back(std::move(held_.front().second));
      held_.pop_front();
    }
    return out;
  }

  // The page cannot tell what it has seen (it is being replaced, or went
  // quiet): every held event goes on, oldest first, and nothing waits.
  std::vector<Event> give_up() {
    seen_ = asked_ = passed_;
    std::vector<Event> out;
    for (auto& [kind, event] : held_) out.push_back(std::move(event));
    held_.clear();
    return out;
  }

  bool is_holding() const { return !held_.empty(); }

 private:
  enum Queue { key_queue, pointer_queue, queue_count };

  static Queue queue_of(InputKind kind) { return kind == InputKind::key ? key_queue : pointer_queue; }

  bool can_go(InputKind kind) const { return kind == InputKind::wheel || on_its_way_[queue_of(kind)] <= seen_; }

  void pass(InputKind kind) {
    if (kind != InputKind::wheel) on_its_way_[queue_of(kind)] = ++passed_;
  }

  std::deque<std::pair<InputKind, Event>> held_;
  // The mark of the last event that each of the view's queues was given.
  std::array<Mark, queue_count> on_its_way_{};
  Mark passed_ = 0;
  Mark asked_ = 0;
  Mark seen_ = 0;
};

}  // namespace qv::shell
