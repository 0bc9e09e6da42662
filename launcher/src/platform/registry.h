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

// Value types, numbered as the system numbers them.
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

}  // namespace qv::platform
