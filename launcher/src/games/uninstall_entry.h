// games/uninstall_entry.h — what a game's Uninstall entry in the registry
// says. Any thread; reads the registry on every call, caches nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace qv {

// The four texts of one Uninstall key; a value that is missing, not of a
// text type or blank is absent. The three paths are reduced to bare paths:
// the display icon by clean_icon_path, the other two by clean_registry_path
// (only an icon carries an index: a folder may well end in ",2").
struct UninstallEntry {
  std::optional<std::string> version;           // "DisplayVersion", as stored
  std::optional<std::string> install_location;  // "InstallLocation"
  std::optional<std::string> display_icon;      // "DisplayIcon"
  std::optional<std::string> uninstaller;       // "UninstallString"
};

// The entry "Software\Microsoft\Windows\CurrentVersion\Uninstall\<name>"
// from the first hive in which the key opens (the user's, then the
// machine's), even when it holds none of the values. Nothing when neither
// opens, and also when the name is not a single key name (empty, holding a
// backslash or a control character), since such a name would reach another
// key than the game's.
std::optional<UninstallEntry> read_uninstall_entry(std::string_view product_name);

// A value as text: only the string types count; UTF-16 with an odd last byte
// ignored and unpaired surrogates as U+FFFD; NULs at the end removed; in a
// multi-string the remaining NULs become line feeds; an expandable string's
// references to environment variables expanded before anything else is
// judged, as the system's own readers do. Nothing for other types and for
// empty or blank text.
std::optional<std::string> registry_text(const platform::RegistryValue& value);

// A registry path reduced to a bare path: trimmed; a quoted path is what lies
// inside the quotes (to the end when the closing one is missing), whatever
// follows them (arguments) dropped. A comma is part of the path.
std::string clean_registry_path(std::string_view value);

// An icon's path ("DisplayIcon"): as clean_registry_path, and when it is not
// quoted, an icon index after the last comma (a signed 32-bit decimal
// number, blanks around it) is dropped with the blanks before it.
std::string clean_icon_path(std::string_view value);

}  // namespace qv
