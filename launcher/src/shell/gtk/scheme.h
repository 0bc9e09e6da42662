// shell/gtk/scheme.h — the page's own origin: the custom scheme that serves
// the embedded page files. Main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "shell/shell.h"

namespace qv::shell {

// Every page file lives under this origin: "qv://app/index.html" is the key
// "/index.html".
inline constexpr std::string_view APP_SCHEME = "qv";
inline constexpr std::string_view APP_ORIGIN = "qv://app";

// The address of an application path ("index.html" -> "qv://app/index.html").
std::string app_url(std::string_view path);

// True when `uri` lies on the app's own origin.
bool is_app_url(std::string_view uri);

// The scheme of `url` in lower case ("https"); "" when it has none.
std::string scheme_of(std::string_view url);

// Serves `files` under APP_SCHEME in `context`: a known key answers its bytes
// with its content type, anything else 404. The scheme counts as secure, so
// the page is a secure context and keeps its web storage.
void register_app_scheme(WebKitWebContext* context, PageFiles files);

}  // namespace qv::shell
