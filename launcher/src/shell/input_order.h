// shell/input_order.h — keeps the player's keys and clicks in the order they
// were given when the page is slow to take them.
//
// The web view keeps a queue of its own for keys and one for the pointer's
// presses, releases, crossings and moves. It sends a queue's next event once
// the page has answered the one before, so each queue keeps its order; but
// between the two there is none: on a busy page a click overtakes keys still
// queued, or a key overtakes the release of a press given before it. This
// rule lets every event of a queue go to the view at once, as the view would
// have it, except a key or a click while the other queue still holds one
// that must come first: that event, and everything given after it, waits
// here until the page has seen those.
//
// What the page has seen is learnt by asking it, one question at a time: an
// answer means the page took everything the view had sent when the question
// went. The view sends the first event of a queue at once and each next one
// as the page answers the one before; so a question covers, of each queue,
// the events up to one past those seen already, and a run of questions
// follows the view's queue as it drains, one event per answer.
//
// Moves keep their order among the pointer's events, and wheel steps their
// order behind held events, but neither waits for the other queue: where a
// key goes among them does not matter, and wheel steps that pile up in the
// view's own wheel queue are merged there. A held move right behind another
// held move replaces it, as the view merges its queued moves.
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
  using Count = unsigned long;
  // A question to the page: how much of each of the view's queues the
  // answer covers.
  struct Question {
    std::array<Count, 2> covered{};
  };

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

  // True when the page should be asked now: something passed on is not
  // known to be seen, and no question is out.
  bool needs_asking() const {
    return !asking_ && std::any_of(queues_.begin(), queues_.end(), [](const Queue& q) { return q.seen < q.passed; });
  }

  Question ask() {
    asking_ = true;
    Question question;
    for (size_t i = 0; i < queues_.size(); ++i)
      question.covered[i] = std::min(queues_[i].passed, queues_[i].seen + 1);
    return question;
  }

  // The page has answered `question`.
  void seen(const Question& question) {
    asking_ = false;
    for (size_t i = 0; i < queues_.size(); ++i) queues_[i].seen = std::max(queues_[i].seen, question.covered[i]);
  }

  // The held events that can go on now, oldest first.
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
  // quiet): every held event goes on, oldest first, nothing waits any more
  // and a late answer changes nothing.
  std::vector<Event> give_up() {
    asking_ = false;
    for (Queue& q : queues_) q.seen = q.ordered = q.passed;
    std::vector<Event> out;
    for (auto& [kind, event] : held_) out.push_back(std::move(event));
    held_.clear();
    return out;
  }

  bool is_holding() const { return !held_.empty(); }

 private:
  // Counts of the events passed to one of the view's queues.
  struct Queue {
    Count passed = 0;
    Count seen = 0;
    // The count of the last one whose order the other queue must keep.
    Count ordered = 0;
  };
  enum { key_queue, pointer_queue };

  static size_t queue_of(InputKind kind) { return kind == InputKind::key ? key_queue : pointer_queue; }

  bool can_go(InputKind kind) const {
    if (kind == InputKind::move || kind == InputKind::wheel) return true;
    const Queue& other = queues_[queue_of(kind) == key_queue ? pointer_queue : key_queue];
    return other.seen >= other.ordered;
  }

  void pass(InputKind kind) {
    if (kind == InputKind::wheel) return;
    Queue& q = queues_[queue_of(kind)];
    ++q.passed;
    if (kind != InputKind::move) q.ordered = q.passed;
  }

  std::deque<std::pair<InputKind, Event>> held_;
  std::array<Queue, 2> queues_{};
  bool asking_ = false;
};

}  // namespace qv::shell
