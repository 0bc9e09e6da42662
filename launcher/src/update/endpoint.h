// update/endpoint.h — the address of the update manifest for this launcher.
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace qv::update {

// The endpoint with its template values filled in: "{{current_version}}" by
// the running version, "{{target}}" by "windows", "{{arch}}" by "x86_64" and
// "{{bundle_type}}" by "nsis", each also in the form a URL parser writes for
// the braces ("%7B%7Bcurrent_version%7D%7D", either case of hex digits).
std::string expand_endpoint(std::string_view endpoint, std::string_view current_version);

}  // namespace qv::update
