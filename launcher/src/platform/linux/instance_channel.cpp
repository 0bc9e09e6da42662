#include "platform/instance_channel.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/instance_channel_os.h"

namespace qv::platform {
namespace {

using instance_os::ACK_BYTE;

struct Channel {
  std::mutex mutex;
  int lock_fd = -1;    // opened by open_channel; locked once we are the running copy
  int listen_fd = -1;  // set once we are the running copy
  std::string socket_path;
  bool released = false;
};

Channel& CHANNEL() {
  static auto* value = new Channel();  // never destroyed: the process ends with _exit
  return *value;
}

// A folder only this user can change: the socket in it cannot be swapped.
bool is_own_folder(const std::string& path, mode_t refused_bits) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & refused_bits) == 0;
}

std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

bool fits_socket_path(const std::string& folder, std::string_view app_id) {
  return folder.size() + 1 + app_id.size() + 5 < sizeof(sockaddr_un::sun_path);
}

std::optional<std::string> channel_folder(std::string_view app_id) {
  if (auto runtime = absolute_env("XDG_RUNTIME_DIR"))
    if (is_own_folder(*runtime, S_IWGRP | S_IWOTH) && fits_socket_path(*runtime, app_id)) return runtime;
  const std::string base = absolute_env("TMPDIR").value_or("/tmp");
  for (const std::string& root : {base, std::string("/tmp")}) {
    const std::string folder = root + "/qvgame-" + std::to_string(geteuid());
    if (!fits_socket_path(folder, app_id)) continue;
    (void)mkdir(folder.c_str(), 0700);
    if (is_own_folder(folder, S_IRWXG | S_IRWXO)) return folder;
  }
  return std::nullopt;
}

sockaddr_un socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

bool peer_is_own_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == geteuid();
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

// Binds the socket while holding the lock, so no other copy can bind it.
int listen_at(const std::string& path) {
  (void)unlink(path.c_str());  // left behind by a copy that crashed
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const sockaddr_un address = socket_address(path);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 || chmod(path.c_str(), 0600) < 0 ||
      listen(fd, 16) < 0) {
    close(fd);
    (void)unlink(path.c_str());
    return -1;
  }
  return fd;
}

// One connection of a later copy, read without blocking the main thread.
struct Connection {
  int fd;
  std::string data;
  guint read_source = 0;
  guint timeout_source = 0;
  const std::function<void(Handover)>* deliver;
};

void close_connection(Connection* c) {
  close(c->fd);
  delete c;
}

gboolean on_connection_timeout(gpointer user) {
  auto* c = static_cast<Connection*>(user);
  g_source_remove(c->read_source);
  close_connection(c);
  return G_SOURCE_REMOVE;
}

gboolean on_connection_readable(gint, GIOCondition, gpointer user) {
  auto* c = static_cast<Connection*>(user);
  const auto finish = [&] {
    g_source_remove(c->timeout_source);
    close_connection(c);
    return G_SOURCE_REMOVE;
  };
  char buffer[16384];
  while (true) {
    const ssize_t got = recv(c->fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    if (got <= 0) return finish();  // ended before the whole message
    c->data.append(buffer, static_cast<size_t>(got));
    auto read = read_handover(c->data);
    if (read.state == HandoverRead::State::incomplete) continue;
    if (read.state == HandoverRead::State::refused) return finish();
    (*c->deliver)(std::move(read.handover));
    (void)send(c->fd, &ACK_BYTE, 1, MSG_NOSIGNAL);
    return finish();
  }
}

gboolean on_listener_readable(gint fd, GIOCondition, gpointer user) {
  while (true) {
    const int peer = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return G_SOURCE_CONTINUE;
    }
    if (!peer_is_own_user(peer)) {
      close(peer);
      continue;
    }
    auto* c = new Connection{peer, {}, 0, 0, static_cast<const std::function<void(Handover)>*>(user)};
    c->read_source = g_unix_fd_add(peer, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                   on_connection_readable, c);
    c->timeout_source = g_timeout_add(instance_os::READ_LIMIT_MS, on_connection_timeout, c);
  }
}

// With the channel's mutex held.
void give_up_channel(Channel& channel, const std::string& socket_at) {
  channel.released = true;
  // The socket goes first: once the lock is free a new copy binds its own
  // socket at the same path, which we must not remove.
  (void)unlink(socket_at.c_str());
  close(channel.lock_fd);
  channel.lock_fd = -1;
}

}  // namespace

namespace instance_os {

bool open_channel(std::string_view app_id) {
  const auto folder = channel_folder(app_id);
  if (!folder) return false;
  const std::string base = *folder + "/" + std::string(app_id);
  const int lock_fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return false;
  auto& channel = CHANNEL();
  std::lock_guard lock(channel.mutex);
  channel.lock_fd = lock_fd;
  channel.socket_path = base + ".sock";
  return true;
}

Lock try_to_lock() {
  auto& channel = CHANNEL();
  std::lock_guard lock(channel.mutex);
  if (flock(channel.lock_fd, LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK || errno == EINTR ? Lock::held : Lock::unusable;
  const int listen_fd = listen_at(channel.socket_path);
  if (listen_fd < 0) {
    // Holding the lock without a socket would make every later copy wait.
    close(channel.lock_fd);
    channel.lock_fd = -1;
    return Lock::unusable;
  }
  channel.listen_fd = listen_fd;
  return Lock::ours;
}

Delivery hand_over(std::string_view message) {
  std::string path;
  {
    auto& channel = CHANNEL();
    std::lock_guard lock(channel.mutex);
    path = channel.socket_path;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Delivery::no_listener;
  const sockaddr_un address = socket_address(path);
  int connected = 0;
  do {
    connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected < 0 && errno == EINTR);
  // Our arguments may carry a link or a setting; they go to our own user only.
  if (connected < 0 || !peer_is_own_user(fd)) {
    close(fd);
    return Delivery::no_listener;
  }
  Delivery result = Delivery::lost;
  if (send_all(fd, message)) {
    pollfd p{fd, POLLIN, 0};
    int ready = 0;
    do {
      ready = poll(&p, 1, ACK_WAIT_MS);
    } while (ready < 0 && errno == EINTR);
    char ack = 0;
    if (ready == 0) {
      // Alive but busy: it holds the message and will get to it.
      result = Delivery::delivered;
    } else if (ready > 0 && recv(fd, &ack, 1, 0) == 1 && ack == ACK_BYTE) {
      result = Delivery::delivered;
    }
    // Otherwise the copy ended before it took the message: try again.
  }
  close(fd);
  return result;
}

void close_channel() {
  auto& channel = CHANNEL();
  std::lock_guard lock(channel.mutex);
  if (channel.lock_fd >= 0) close(channel.lock_fd);
  channel.lock_fd = -1;
}

}  // namespace instance_os

void listen_for_later_copies(std::function<void(Handover)> deliver) {
  auto& channel = CHANNEL();
  std::lock_guard lock(channel.mutex);
  if (channel.listen_fd < 0 || channel.released) return;
  // Kept for the life of the process, like the listener itself.
  auto* kept = new std::function<void(Handover)>(std::move(deliver));
  g_unix_fd_add(channel.listen_fd, G_IO_IN, on_listener_readable, kept);
}

void release_instance() {
  auto& channel = CHANNEL();
  std::lock_guard lock(channel.mutex);
  if (channel.released || channel.listen_fd < 0) return;
  give_up_channel(channel, channel.socket_path);
}

Result<Unit> hand_over_to_successor(const std::function<Result<Unit>()>& start) {
  auto& channel = CHANNEL();
  std::unique_lock lock(channel.mutex);
  if (channel.released || channel.listen_fd < 0) {
    lock.unlock();
    return start();
  }
  // The socket is moved out of reach, not closed: a copy that starts now
  // finds no listener and keeps trying for the lock, which is still ours, and
  // the socket can come back unchanged.
  const std::string aside = channel.socket_path + ".aside";
  const bool moved = rename(channel.socket_path.c_str(), aside.c_str()) == 0;
  Result<Unit> started = start();
  if (started) {
    give_up_channel(channel, moved ? aside : channel.socket_path);
  } else if (moved) {
    // Nobody else can have bound the path meanwhile: that takes the lock.
    (void)rename(aside.c_str(), channel.socket_path.c_str());
  }
  return started;
}

}  // namespace qv::platform
