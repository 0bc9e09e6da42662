// platform/linux/registry_store.h — the file-backed stand-in of the registry.
// Any thread; several processes may use one store at a time.
//
// Each hive is one JSON file holding every key with its values' types and raw
// bytes (string types as UTF-16LE, as the system keeps them), so odd-length
// or malformed data survives exactly. Key and value names are kept as first
// written and compared without regard to letter case. Writers take an
// exclusive lock beside the file and replace it atomically, so a reader
// always sees a whole store. A writer's temporaries that a killed writer
// left beside the file are removed by the next change of that hive.
//
// Location: both hives in $QV_REGISTRY_DIR when it is set (tests isolate the
// registry this way); otherwise HKEY_CURRENT_USER under $XDG_DATA_HOME
// (qv-registry/HKCU.json) and HKEY_LOCAL_MACHINE in /var/lib/qv-registry.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/registry.h"

namespace qv::platform {

struct StoredValue {
  std::string name;
  RegistryValue value;
};

struct StoredKey {
  std::string path;  // as first written, parts joined by backslashes
  std::vector<StoredValue> values;
};

// A hive's content, keyed by the folded path ("" is the root).
using HiveContent = std::map<std::string, StoredKey>;

// The hive's file; nothing when no location can be determined.
std::optional<std::filesystem::path> hive_file(Hive hive);

// The path folded for comparison (parts lower-cased); nothing when it is not
// a valid key path (not UTF-8, an empty part such as a doubled backslash).
std::optional<std::string> fold_key_path(std::string_view path);

// The hive as stored now; empty when the file is missing or unreadable.
HiveContent load_hive(Hive hive);

// Changes to one hive. Each runs under the hive's lock and writes the whole
// file anew; the failure text says why nothing was changed.
enum class Overwrite { refuse, allow };
Result<Unit> create_key(Hive hive, std::string_view path);
// Creates the key (and its parents) when needed. With Overwrite::refuse an
// existing value is left and the call fails with "the value exists".
Result<Unit> set_value(Hive hive, std::string_view path, std::string_view name, const RegistryValue& value,
                       Overwrite overwrite);
// Fail with "not found" when there was nothing to delete.
Result<Unit> delete_value(Hive hive, std::string_view path, std::string_view name);
Result<Unit> delete_key(Hive hive, std::string_view path);  // with every key below it

// Lookups within loaded content.
const StoredKey* find_key(const HiveContent& hive, std::string_view path);
const StoredValue* find_value(const StoredKey& key, std::string_view name);

}  // namespace qv::platform

namespace qv::platform {

// The store's spelling of raw bytes: upper-case hex, two digits a byte.
std::string hex_from_bytes(std::string_view bytes);
// Hex digits of either case, two a byte; nothing for anything else.
std::optional<std::string> bytes_from_hex(std::string_view hex);

}  // namespace qv::platform
