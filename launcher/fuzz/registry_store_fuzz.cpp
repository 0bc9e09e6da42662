// The registry stand-in's hive file as another program may have left it, and
// the values read from it as a game's Uninstall entry reads them.
// Input: the file's bytes; also read as one value, its first byte the type.
#include <cstdlib>
#include <fstream>

#include "core/text.h"
#include "fuzz_support.h"
#include "games/uninstall_entry.h"
#include "platform/linux/registry_store.h"
#include "support/test_env.h"

namespace p = qv::platform;

namespace {

void check_text(const p::RegistryValue& value) {
  if (const auto text = qv::registry_text(value)) {
    QV_FUZZ_CHECK(qv::is_valid_utf8(*text) && !qv::is_blank(*text));
    (void)qv::clean_registry_path(*text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const qv::test::TestEnv env;
  static const std::filesystem::path hive = [] {
    setenv("QV_REGISTRY_DIR", (env.root() / "registry").c_str(), 1);
    std::filesystem::create_directories(env.root() / "registry");
    return *p::hive_file(p::Hive::current_user);
  }();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(hive, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  const p::HiveContent content = p::load_hive(p::Hive::current_user);
  for (const auto& [folded, key] : content) {
    QV_FUZZ_CHECK(p::fold_key_path(key.path) == folded);
    QV_FUZZ_CHECK(p::find_key(content, key.path) == &key);
    for (const auto& value : key.values) {
      QV_FUZZ_CHECK(p::find_value(key, value.name) != nullptr);
      QV_FUZZ_CHECK(p::bytes_from_hex(p::hex_from_bytes(value.value.data)) == value.value.data);
      check_text(value.value);
    }
  }
  // The same file read through the interface the games module uses.
  for (const auto& [folded, key] : content) {
    if (folded.starts_with("software\\microsoft\\windows\\currentversion\\uninstall\\"))
      (void)qv::read_uninstall_entry(key.path.substr(key.path.rfind('\\') + 1));
  }

  if (size > 0) {
    for (const std::uint32_t type : {p::reg_type::sz, p::reg_type::expand_sz, p::reg_type::multi_sz, std::uint32_t{data[0]}})
      check_text({type, std::string(bytes.substr(1))});
    (void)p::fold_key_path(bytes);
    (void)p::bytes_from_hex(bytes);
  }
  return 0;
}
