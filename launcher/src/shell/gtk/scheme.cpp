/*
 * Serves the embedded page files under the app's custom scheme and answers questions about
 * addresses on that origin. register_app_scheme moves the PageFiles into a heap object that the
 * context passes to serve on each request. serve looks up the request's path when the address lies
 * on the app origin and hands the bytes to answer, which wraps them in a stream response; every
 * other request gets a plain-text 404. The scheme is also marked secure and CORS-enabled on the
 * context's security manager.
 */
#include "shell/gtk/scheme.h"

#include <string>
#include <utility>

#include "core/text.h"

namespace qv::shell {
namespace {

void answer(WebKitURISchemeRequest* request, int status, std::string_view reason, std::string bytes,
            const std::string& content_type) {
  // The bytes move onto the heap so the GBytes can point into them without copying; the free
  // function deletes the string once the last reference to the bytes goes, which may be after this
  // function returns.
  auto* owned = new std::string(std::move(bytes));
  const auto size = owned->size();
  GBytes* data = g_bytes_new_with_free_func(owned->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  g_bytes_unref(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), std::string(reason).c_str());
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const PageFiles& files = *static_cast<const PageFiles*>(data);
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (is_app_url(uri) && path != nullptr) {
    if (auto file = files(path)) {
      answer(request, 200, "OK", std::move(file->bytes), file->content_type);
      return;
    }
  }
  answer(request, 404, "Not Found", "not found", "text/plain");
}

}  // namespace

std::string app_url(std::string_view path) {
  std::string url(APP_ORIGIN);
  url += '/';
  url += path;
  return url;
}

bool is_app_url(std::string_view uri) {
  // "qv://app" followed by the path: "qv://application/" is another origin.
  if (!uri.starts_with(APP_ORIGIN)) return false;
  const std::string_view rest = uri.substr(APP_ORIGIN.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string scheme_of(std::string_view url) {
  char* scheme = g_uri_parse_scheme(std::string(url).c_str());
  if (scheme == nullptr) return {};
  std::string out = ascii_lower(scheme);
  g_free(scheme);
  return out;
}

void register_app_scheme(WebKitWebContext* context, PageFiles files) {
  const std::string scheme(APP_SCHEME);
  // Lives as long as the context, which lives as long as the process.
  auto* kept = new PageFiles(std::move(files));
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, kept, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace qv::shell
