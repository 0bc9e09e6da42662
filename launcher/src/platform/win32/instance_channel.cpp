#include "platform/instance_channel.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/instance_channel_os.h"
#include "platform/thread.h"
#include "platform/win32/security.h"
#include "platform/win32/wide.h"

namespace qv::platform {
namespace {

using instance_os::ACK_BYTE;
using instance_os::ACK_WAIT_MS;
using instance_os::READ_LIMIT_MS;
using win32::Handle;

// Whether the listener offers a pipe instance to the next later copy.
enum class Offer {
  open,
  paused,   // a successor is starting: later copies wait for the mutex
  stopped,  // released: nobody is offered anything again
};

struct Channel {
  std::mutex mutex;
  std::condition_variable changed;  // `offer` or `waiting` changed
  std::wstring mutex_name;
  std::wstring pipe_name;
  HANDLE claim = nullptr;    // the named mutex, while we are the running copy
  HANDLE waiting = nullptr;  // the pipe instance offered to the next later copy
  HANDLE wake = nullptr;     // tells a listener waiting for a client that `offer` changed
  bool listening = false;
  bool released = false;
  Offer offer = Offer::open;
  // Hand-overs are read on threads of their own, and delivered one at a time.
  std::mutex delivering;
};

Channel& CHANNEL() {
  static auto* value = new Channel();  // never destroyed: the process ends without destructors
  return *value;
}

// One overlapped call, and its event.
struct Overlapped {
  Handle event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED ov{};
  Overlapped() { ov.hEvent = event.h; }
};

enum class Io { done, failed, timed_out };

// Waits up to `ms` for the overlapped call that returned `started`.
Io finish_io(HANDLE file, Overlapped& o, BOOL started, DWORD ms, DWORD& bytes) {
  if (!started && ::GetLastError() != ERROR_IO_PENDING) return Io::failed;
  if (::WaitForSingleObject(o.ov.hEvent, ms) != WAIT_OBJECT_0) {
    ::CancelIoEx(file, &o.ov);
    // The call must be over before its buffer and event go.
    (void)::GetOverlappedResult(file, &o.ov, &bytes, TRUE);
    return Io::timed_out;
  }
  return ::GetOverlappedResult(file, &o.ov, &bytes, FALSE) ? Io::done : Io::failed;
}

Io read_within(HANDLE file, char* buffer, DWORD size, DWORD ms, DWORD& got) {
  Overlapped o;
  if (!o.event) return Io::failed;
  return finish_io(file, o, ::ReadFile(file, buffer, size, nullptr, &o.ov), ms, got);
}

Io write_within(HANDLE file, std::string_view data, DWORD ms) {
  const ULONGLONG deadline = ::GetTickCount64() + ms;
  while (!data.empty()) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return Io::timed_out;
    Overlapped o;
    if (!o.event) return Io::failed;
    DWORD sent = 0;
    const BOOL started = ::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), nullptr, &o.ov);
    if (const Io io = finish_io(file, o, started, static_cast<DWORD>(deadline - now), sent); io != Io::done) return io;
    data.remove_prefix(sent);
  }
  return Io::done;
}

// A server end of the pipe, open to the current user alone and to local
// clients only. `first`: refused when the pipe exists already, so a pipe
// made by someone else under our name is never joined.
HANDLE make_instance(const std::wstring& name, bool first) {
  auto owner_only = win32::OwnerOnly::make();
  if (!owner_only) return nullptr;
  const DWORD open_mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  const DWORD pipe_mode = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
  // The inbound buffer holds a whole message, so a later copy can write it
  // while we are still starting.
  const HANDLE pipe = ::CreateNamedPipeW(name.c_str(), open_mode, pipe_mode, PIPE_UNLIMITED_INSTANCES, 16,
                                         static_cast<DWORD>(HANDOVER_HEADER + MAX_HANDOVER_BODY), 0,
                                         owner_only->attributes());
  return pipe == INVALID_HANDLE_VALUE ? nullptr : pipe;
}

// One later copy on a connected instance: read, deliver, acknowledge.
void serve_one(HANDLE instance, const std::function<void(Handover)>& deliver) {
  Handle pipe(instance);
  ULONG client = 0;
  if (!::GetNamedPipeClientProcessId(pipe.h, &client) || !win32::process_runs_as_current_user(client)) return;
  const ULONGLONG deadline = ::GetTickCount64() + READ_LIMIT_MS;
  std::string data;
  char buffer[16384];
  while (true) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return;  // stalled
    DWORD got = 0;
    if (read_within(pipe.h, buffer, sizeof buffer, static_cast<DWORD>(deadline - now), got) != Io::done)
      return;  // ended before the whole message, or stalled
    data.append(buffer, got);
    auto read = read_handover(data);
    if (read.state == HandoverRead::State::incomplete) continue;
    if (read.state == HandoverRead::State::refused) return;
    {
      std::lock_guard one_at_a_time(CHANNEL().delivering);
      deliver(std::move(read.handover));
    }
    if (write_within(pipe.h, std::string_view(&ACK_BYTE, 1), ACK_WAIT_MS) == Io::done)
      // Closing the server end could drop the answer unread.
      (void)::FlushFileBuffers(pipe.h);
    return;
  }
}

enum class Client { connected, woken, failed };

Client wait_for_client(HANDLE instance, HANDLE wake) {
  Overlapped o;
  if (!o.event) return Client::failed;
  if (!::ConnectNamedPipe(instance, &o.ov)) {
    switch (::GetLastError()) {
      case ERROR_PIPE_CONNECTED:  // came between the instance's creation and now
      case ERROR_NO_DATA:         // came and went already: reading tells
        return Client::connected;
      case ERROR_IO_PENDING:
        break;
      default:
        return Client::failed;
    }
  }
  const HANDLE events[] = {o.ov.hEvent, wake};
  const DWORD which = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
  DWORD ignored = 0;
  if (which == WAIT_OBJECT_0 + 1) {
    ::CancelIoEx(instance, &o.ov);
    // A client may have connected just before the cancel took.
    return ::GetOverlappedResult(instance, &o.ov, &ignored, TRUE) ? Client::connected : Client::woken;
  }
  if (which != WAIT_OBJECT_0) {
    ::CancelIoEx(instance, &o.ov);
    (void)::GetOverlappedResult(instance, &o.ov, &ignored, TRUE);
    return Client::failed;
  }
  return ::GetOverlappedResult(instance, &o.ov, &ignored, FALSE) ? Client::connected : Client::failed;
}

// The listener: one instance offered at a time, each connected one served on
// a thread of its own so that a stalled peer holds up nobody else.
void serve(const std::function<void(Handover)>* deliver) {
  auto& channel = CHANNEL();
  std::unique_lock lock(channel.mutex);
  while (true) {
    channel.changed.wait(lock, [&] { return channel.offer != Offer::paused; });
    if (channel.offer == Offer::stopped) return;
    if (channel.waiting == nullptr) channel.waiting = make_instance(channel.pipe_name, false);
    if (channel.waiting == nullptr) {
      // None can be made just now; later copies keep trying meanwhile.
      lock.unlock();
      ::Sleep(50);
      lock.lock();
      continue;
    }
    const HANDLE instance = channel.waiting;
    lock.unlock();
    const Client client = wait_for_client(instance, channel.wake);
    lock.lock();
    if (client == Client::connected) {
      channel.waiting = nullptr;
      if (!start_detached_thread([instance, deliver] { serve_one(instance, *deliver); })) ::CloseHandle(instance);
    } else if (client == Client::failed || channel.offer != Offer::open) {
      ::CloseHandle(instance);
      channel.waiting = nullptr;
    }
    channel.changed.notify_all();
  }
}

// With the channel's mutex held: once this returns, no instance is offered,
// so a later copy finds nobody to hand over to.
void stop_offering(Channel& channel, std::unique_lock<std::mutex>& lock, Offer next) {
  channel.offer = next;
  channel.changed.notify_all();
  if (channel.listening) {
    ::SetEvent(channel.wake);
    channel.changed.wait(lock, [&] { return channel.waiting == nullptr; });
  } else if (channel.waiting != nullptr) {
    ::CloseHandle(channel.waiting);
    channel.waiting = nullptr;
  }
}

// With the channel's mutex held.
void give_up_claim(Channel& channel) {
  ::CloseHandle(channel.claim);
  channel.claim = nullptr;
  channel.released = true;
}

}  // namespace

namespace instance_os {

bool open_channel(std::string_view app_id) {
  const auto sid = win32::current_user_sid();
  const auto app = win32::wide_from_utf8(app_id);
  if (!sid || !app || app->empty() || app->find(L'\\') != std::wstring::npos) return false;
  auto& channel = CHANNEL();
  std::lock_guard lock(channel.mutex);
  // Local names are this session's; the user's identifier keeps another
  // user's copies apart even there.
  channel.mutex_name = L"Local\\" + *app + L"-" + *sid;
  channel.pipe_name = L"\\\\.\\pipe\\" + *app + L"-" + *sid;
  return true;
}

Lock try_to_lock() {
  auto& channel = CHANNEL();
  std::lock_guard lock(channel.mutex);
  auto owner_only = win32::OwnerOnly::make();
  if (!owner_only) return Lock::unusable;
  // The mutex is held by having it open: it goes with the last handle, so a
  // copy that crashed leaves nothing behind.
  const HANDLE claim = ::CreateMutexW(owner_only->attributes(), FALSE, channel.mutex_name.c_str());
  const DWORD error = ::GetLastError();
  // Denied: one that is not ours holds the name; the hand-over's check of
  // its user keeps our message from it.
  if (claim == nullptr) return error == ERROR_ACCESS_DENIED ? Lock::held : Lock::unusable;
  if (error == ERROR_ALREADY_EXISTS) {
    // Our handle must not keep it alive once the running copy lets go.
    ::CloseHandle(claim);
    return Lock::held;
  }
  const HANDLE first = make_instance(channel.pipe_name, true);
  if (first == nullptr) {
    const DWORD pipe_error = ::GetLastError();
    ::CloseHandle(claim);
    // The copy before us may still be answering a last hand-over, whose
    // instance keeps the pipe: try again shortly.
    return pipe_error == ERROR_ACCESS_DENIED || pipe_error == ERROR_PIPE_BUSY ? Lock::held : Lock::unusable;
  }
  const HANDLE wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (wake == nullptr) {
    ::CloseHandle(first);
    ::CloseHandle(claim);
    return Lock::unusable;
  }
  channel.claim = claim;
  channel.waiting = first;
  channel.wake = wake;
  return Lock::ours;
}

Delivery hand_over(std::string_view message) {
  std::wstring name;
  {
    auto& channel = CHANNEL();
    std::lock_guard lock(channel.mutex);
    name = channel.pipe_name;
  }
  // Identification only: the running copy may learn who we are, never act as us.
  Handle pipe(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
  if (!pipe) return Delivery::no_listener;
  // Our arguments may carry a link or a setting; they go to our own user only.
  ULONG server = 0;
  if (!::GetNamedPipeServerProcessId(pipe.h, &server) || !win32::process_runs_as_current_user(server))
    return Delivery::no_listener;
  if (write_within(pipe.h, message, ACK_WAIT_MS) != Io::done) return Delivery::lost;
  char ack = 0;
  DWORD got = 0;
  switch (read_within(pipe.h, &ack, 1, ACK_WAIT_MS, got)) {
    case Io::timed_out:
      // Alive but busy: it holds the message and will get to it.
      return Delivery::delivered;
    case Io::done:
      return got == 1 && ack == ACK_BYTE ? Delivery::delivered : Delivery::lost;
    case Io::failed:
      break;
  }
  // The copy ended before it took the message: try again.
  return Delivery::lost;
}

void close_channel() {}  // nothing stays open between attempts

}  // namespace instance_os

void listen_for_later_copies(std::function<void(Handover)> deliver) {
  auto& channel = CHANNEL();
  std::lock_guard lock(channel.mutex);
  if (channel.claim == nullptr || channel.released || channel.listening) return;
  // Kept for the life of the process, like the listener itself.
  const auto* kept = new std::function<void(Handover)>(std::move(deliver));
  channel.listening = static_cast<bool>(start_detached_thread([kept] { serve(kept); }));
}

void release_instance() {
  auto& channel = CHANNEL();
  std::unique_lock lock(channel.mutex);
  if (channel.released || channel.claim == nullptr) return;
  // The pipe goes first: a copy that finds the mutex free makes its own.
  stop_offering(channel, lock, Offer::stopped);
  give_up_claim(channel);
}

Result<Unit> hand_over_to_successor(const std::function<Result<Unit>()>& start) {
  auto& channel = CHANNEL();
  std::unique_lock lock(channel.mutex);
  if (channel.released || channel.claim == nullptr) {
    lock.unlock();
    return start();
  }
  // The mutex stays ours meanwhile, so a copy that starts now (the successor
  // among them) finds nobody to hand over to and keeps trying for it.
  stop_offering(channel, lock, Offer::paused);
  Result<Unit> started = start();
  if (started) {
    stop_offering(channel, lock, Offer::stopped);
    give_up_claim(channel);
  } else {
    channel.offer = Offer::open;
    if (!channel.listening) channel.waiting = make_instance(channel.pipe_name, false);
    channel.changed.notify_all();
  }
  return started;
}

}  // namespace qv::platform
