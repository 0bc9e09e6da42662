#include "update/updater.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "core/package_kind.h"
#include "core/path_text.h"
#include "net/http_client.h"
#include "platform/update_installer.h"
#include "platform/private_files.h"
#include "platform/this_process.h"
#include "update/endpoint.h"
#include "update/progress.h"
#include "update/zip_reader.h"

namespace qv::update {
namespace {

// The redirects the manifest and the package may follow: fewer than a
// game's FILE_REDIRECT_LIMIT, as both come from the one update host the
// build names, not from the file servers a game's release points at.
constexpr int UPDATER_REDIRECT_LIMIT = 5;

// The updater's own client, built from the first caller's settings and kept
// for the life of the process, like HTTP_CLIENT.
const HttpClient& updater_client(const Updater& updater) {
  static const HttpClient client([&] {
    HttpOptions options;
    options.user_agent = "QV-GAME-updater/" + updater.current_text;
    options.ca_file = updater.ca_file;
    options.stall_limit = updater.stall_limit;
    // No limit on the time a connection takes, only on a stall: a server
    // that accepts and never finishes the handshake moves nothing at all.
    options.connect_limit = updater.stall_limit;
    return options;
  }());
  return client;
}

const char* reason_phrase(long status) {
  switch (status) {
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return nullptr;
  }
}

// The transfer of an answer that did not arrive whole, as the updater says it.
std::string transfer_failure(const HttpResponse& response, std::string_view what) {
  switch (response.outcome) {
    case HttpOutcome::no_head:
      return "could not reach the " + std::string(what) + (response.error.empty() ? "" : ": " + response.error);
    case HttpOutcome::too_large:
      return "the " + std::string(what) + " sent too much data";
    default:
      return "the " + std::string(what) + "'s answer broke off" + (response.error.empty() ? "" : ": " + response.error);
  }
}

// The installer inside the package: nothing when it is the package itself
// (not copied: it may be large), else the first entry of a zip that this
// system can start. Entry names are never looked at.
Result<std::optional<std::string>> unpacked_update_installer(std::string_view package) {
  const PackageKind kind = package_kind(package);
  if (platform::can_start_update_installer(kind)) return std::optional<std::string>{};
  if (kind == PackageKind::zip_archive) {
    const auto entries = zip_entries(package);
    if (!entries) return entries.failure();
    for (const ZipEntry& entry : *entries) {
      if (entry.size == 0) continue;  // folders and empty files
      auto content = zip_entry_content(package, entry);
      if (!content) return content.failure();
      if (platform::can_start_update_installer(package_kind(*content)))
        return std::optional<std::string>{std::move(*content)};
    }
  }
  return fail("invalid updater binary format");
}

}  // namespace

Result<Updater> make_updater(const Settings& settings, std::vector<std::string> launcher_arguments) {
  if (settings.updater_endpoint.empty()) return fail("the updater has no endpoint");
  if (!settings.updater_endpoint.starts_with("https://")) return fail("the updater endpoint is not an HTTPS address");
  auto current = parse_semver(settings.version);
  if (!current) return fail("the running version `" + settings.version + "` is not a semantic version");
  Updater u;
  u.endpoints = {expand_endpoint(settings.updater_endpoint, settings.version)};
  u.current = std::move(*current);
  u.current_text = settings.version;
  u.public_key = settings.updater_pubkey;
  u.launcher_arguments = std::move(launcher_arguments);
  u.ca_file = settings.ca_file;
  u.stall_limit = settings.stall_limit;
  return u;
}

Result<std::optional<Release>> check(const Updater& updater) {
  std::optional<std::string> remembered;
  for (const std::string& endpoint : updater.endpoints) {
    HttpRequest request;
    request.url = endpoint;
    request.headers = {"Accept: application/json"};
    request.max_redirects = UPDATER_REDIRECT_LIMIT;
    const HttpResponse response = updater_client(updater).perform(request);
    if (!response.complete()) {
      remembered = transfer_failure(response, "update endpoint");
      continue;
    }
    if (response.head.status == 204) return std::optional<Release>{};
    if (!response.head.is_success()) continue;
    auto release = read_manifest(response.body);
    if (!release) return release.failure();
    if (compare(release->version, updater.current) <= 0) return std::optional<Release>{};
    return std::optional<Release>{std::move(*release)};
  }
  if (remembered) return fail(*remembered);
  return fail("Could not fetch a valid release JSON from the remote");
}

std::string download_status_failure(long status) {
  const char* reason = reason_phrase(status);
  return "`Download request failed with status: " + std::to_string(status) +
         (reason != nullptr ? std::string(" ") + reason : std::string()) + "`";
}

Result<HashedBytes> download(const Updater& updater, const Release& release, Host& host) {
  HashedDownload package;
  bool unholdable = false;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> announced;
  HttpRequest request;
  request.url = release.url;
  request.headers = {"Accept: application/octet-stream"};
  request.max_redirects = UPDATER_REDIRECT_LIMIT;
  request.sink.on_head = [&](const HttpHead& head) {
    announced = head.content_length;
    if (!head.is_success()) return false;  // nothing of an error page is taken as the package
    // Set aside once, so the bytes never move; a length the address space
    // cannot give fails now.
    unholdable = announced && !package.reserve(*announced);
    return !unholdable;
  };
  request.sink.on_piece = [&](std::string_view piece) {
    received += piece.size();
    if (announced && *announced > 0)
      host.emit("qv://self-update", ordered_json(received_percent(received, *announced)));
    unholdable = !package.append(piece);
    return !unholdable;
  };
  const HttpResponse response = updater_client(updater).perform(request);
  if (response.head_arrived && !response.head.is_success()) return fail(download_status_failure(response.head.status));
  if (unholdable) return fail("the update package is too large to hold in memory");
  if (!response.complete()) return fail(transfer_failure(response, "update download"));
  return package.finish();
}

Result<Unit> install(const Updater& updater, ByteBuffer package, Host& host) {
  auto unpacked = unpacked_update_installer(package.view());
  if (!unpacked) return unpacked.failure();
  if (*unpacked) package.release();  // only the unpacked copy is needed now
  const std::string_view installer = *unpacked ? std::string_view(**unpacked) : package.view();
  // A fresh folder each time, unlike a game's fixed "QV-GAME" folder
  // (games/install.cpp): where the update's installer goes is ours to
  // choose, and a folder made afresh holds nothing planted in advance and
  // goes whole when the start fails.
  auto folder = platform::make_fresh_private_folder("qv-game-update-");
  if (!folder) return folder.failure();
  const auto clean_up = [&] {
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
  };
  const PackageKind kind = package_kind(installer);
  const std::string name = platform::update_installer_file_name(kind);
  if (const auto written = platform::write_private_file(*folder, name, installer); !written) {
    clean_up();
    return written.failure();
  }
  const std::filesystem::path path = *folder / path_from_utf8(name);
  package.release();
  if (*unpacked) std::string().swap(**unpacked);
  // The installer may start the new launcher at once; it must get the
  // single-instance lock, not hand its arguments to this copy, while this
  // copy keeps the lock should the installer not start.
  const auto started = host.start_successor(
      [&] { return platform::start_update_installer(path, kind, updater.launcher_arguments); });
  if (!started) {
    clean_up();
    return started.failure();
  }
  platform::end_this_process(0);
}

}  // namespace qv::update
