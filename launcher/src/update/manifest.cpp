/*
 * read_manifest parses the body twice: once for plain validity, once refusing repeated keys, so
 * each fault gets its own text. It then checks the version (or its other spelling, "name"), notes
 * and pub_date. chosen_package picks the package, either from "platforms" by preference rank or
 * from the top-level url and signature. `member` reads null the same as absent throughout. The
 * result is a Release whose version text is printed from the parsed version.
 */
#include "update/manifest.h"

#include "core/json.h"
#include "core/rfc3339.h"

namespace qv::update {
namespace {

// "scheme://host…": the package must be named in full, never relative to
// the endpoint.
bool is_absolute_address(std::string_view url) {
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0 || colon + 3 >= url.size()) return false;
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_alpha(url[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = url[i];
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  const char first_of_host = url[colon + 3];
  return first_of_host != '/' && first_of_host != '?' && first_of_host != '#';
}

// A member that is absent or null reads as nothing.
const json* member(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

struct Package {
  std::string url;
  std::string signature;
};

Result<Package> platform_entry(const std::string& name, const json& entry) {
  // Every fault of an entry gets this one text, naming the platform.
  const Failure bad = fail("the platform `" + name +
                           "` on the updater response needs a `url` address and a `signature` text");
  if (!entry.is_object()) return bad;
  const json* url = member(entry, "url");
  const json* signature = member(entry, "signature");
  if (url == nullptr || !url->is_string() || signature == nullptr || !signature->is_string()) return bad;
  if (!is_absolute_address(url->get_ref<const std::string&>())) return bad;
  return Package{url->get<std::string>(), signature->get<std::string>()};
}

Result<Package> chosen_package(const json& manifest) {
  if (const json* platforms = member(manifest, "platforms")) {
    if (!platforms->is_object()) return fail("the `platforms` field of the updater response is not an object");
    // Every entry is read, not only ours: a manifest with a broken entry is
    // a broken release, whichever platform it breaks.
    std::optional<Package> chosen;
    // Starts one past the last rank. The inner loop tries only ranks better than the current
    // choice, so an entry replaces the choice only when it is preferred. Example: "windows-x86_64"
    // is taken at rank 1, then a later "windows-x86_64-nsis" replaces it at rank 0. In the reverse
    // order the loop does not run for the second entry.
    size_t chosen_rank = std::size(PLATFORM_NAMES);
    for (const auto& [name, entry] : platforms->items()) {
      auto package = platform_entry(name, entry);
      if (!package) return package.failure();
      for (size_t rank = 0; rank < chosen_rank; ++rank) {
        if (name == PLATFORM_NAMES[rank]) {
          chosen = std::move(*package);
          chosen_rank = rank;
          break;
        }
      }
    }
    if (!chosen) {
      return fail("none of the platforms `windows-x86_64-nsis`, `windows-x86_64` was found on the response "
                  "`platforms` object");
    }
    return std::move(*chosen);
  }
  // Without "platforms", the top-level url and signature name the package.
  const json* url = member(manifest, "url");
  if (url == nullptr) return fail("the `url` field was not set on the updater response");
  // A url that is not a string gets the "not an absolute address" text.
  if (!url->is_string() || !is_absolute_address(url->get_ref<const std::string&>()))
    return fail("the `url` field of the updater response is not an absolute address");
  const json* signature = member(manifest, "signature");
  if (signature == nullptr) return fail("the `signature` field was not set on the updater response");
  if (!signature->is_string()) return fail("the `signature` field of the updater response is not a text");
  return Package{url->get<std::string>(), signature->get<std::string>()};
}

}  // namespace

Result<Release> read_manifest(std::string_view body) {
  const auto any = parse_json(body);
  // The first parse only tells invalid JSON apart from the repeated-key refusal that follows.
  if (!any) return fail("the updater response is not valid JSON");
  const auto parsed = parse_json_unique_keys(body);
  if (!parsed) return fail("the updater response holds a key twice");
  const json& manifest = *parsed;
  if (!manifest.is_object()) return fail("the updater response is not a JSON object");

  // "name" is another spelling of the same field, so both at once is the
  // same key twice.
  if (manifest.contains("version") && manifest.contains("name")) return fail("the updater response holds a key twice");
  // `contains` counts a null member too: "version": null next to "name" is refused as a repeated
  // key, and "version": null alone reads as not set.
  const json* version = member(manifest, manifest.contains("version") ? "version" : "name");
  if (version == nullptr) return fail("the `version` field was not set on the updater response");
  std::optional<SemVer> semver;
  // A version that is not a string leaves `semver` empty and shares the failure for bad version
  // text.
  if (version->is_string()) semver = parse_semver(version->get_ref<const std::string&>());
  if (!semver) return fail("the `version` field of the updater response is not a semantic version");

  std::optional<std::string> notes;
  if (const json* n = member(manifest, "notes")) {
    if (!n->is_string()) return fail("the `notes` field of the updater response is not a text");
    notes = n->get<std::string>();
  }
  // pub_date is checked but not kept in the Release.
  if (const json* date = member(manifest, "pub_date")) {
    if (!date->is_string() || !is_rfc3339_date_time(date->get_ref<const std::string&>()))
      return fail("the `pub_date` field of the updater response is not an RFC 3339 date and time");
  }
  auto package = chosen_package(manifest);
  if (!package) return package.failure();

  Release release;
  // The text must be taken before the next line moves the parsed version away.
  release.version_text = to_text(*semver);
  release.version = std::move(*semver);
  release.notes = std::move(notes);
  release.url = std::move(package->url);
  release.signature = std::move(package->signature);
  return release;
}

}  // namespace qv::update
