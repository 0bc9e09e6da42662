// platform/registry.h — reading the system registry. Any thread.
//
// Values come back as stored: their type and raw bytes, so a caller decides
// what a malformed value means. On Linux the registry is the file-backed
// stand-in of platform/linux/registry_store.h; on Windows the system's, in
// its 64-bit view.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

enum class Hive { current_user, local_machine };

// Value types, numbered as the system numbers them. Named in lower case as
// an enumeration's members are (Hive): in upper case `DWORD` would be the
// system headers' type of that name.
namespace reg_type {
constexpr std::uint32_t none = 0;
constexpr std::uint32_t sz = 1;
constexpr std::uint32_t expand_sz = 2;
constexpr std::uint32_t binary = 3;
constexpr std::uint32_t dword = 4;
constexpr std::uint32_t dword_big_endian = 5;
constexpr std::uint32_t multi_sz = 7;
constexpr std::uint32_t qword = 11;
}  // namespace reg_type

struct RegistryValue {
  std::uint32_t type = reg_type::none;
  std::string data;  // raw bytes; string types are UTF-16LE
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// One key opened for reading.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // The value's type and bytes ("" is the key's default value); nothing when
  // it does not exist or cannot be read.
  virtual std::optional<RegistryValue> read_value(std::string_view name) const = 0;
};

// Opens `path` (parts separated by backslashes, compared without regard to
// letter case) in the hive for reading; nothing when it does not exist or
// cannot be opened.
std::unique_ptr<RegistryKey> open_registry_key(Hive hive, std::string_view path);

// An expandable string's text (REG_EXPAND_SZ) with its references to
// environment variables expanded, as the system's own readers of such values
// expand them: on Windows by ExpandEnvironmentStringsW with this process's
// environment, the user's; on Linux each "%NAME%" from this process's
// environment (core/expand_variables.h). A reference to a name that is not
// set stays as written.
std::string expand_environment_references(std::string_view text);

}  // namespace qv::platform
