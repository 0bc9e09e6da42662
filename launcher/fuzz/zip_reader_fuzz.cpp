// An update package: what kind it is, and the entries of a zipped one.
// Input: the package's bytes.
#include "core/package_kind.h"
#include "fuzz_support.h"
#include "update/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view package(reinterpret_cast<const char*>(data), size);
  (void)qv::package_kind(package);
  const auto entries = qv::update::zip_entries(package);
  if (!entries) return 0;
  for (const auto& entry : *entries) {
    const auto content = qv::update::zip_entry_content(package, entry);
    if (!content) continue;
    // What comes out is exactly what the directory announced.
    QV_FUZZ_CHECK(content->size() == entry.size);
    (void)qv::package_kind(*content);
  }
  return 0;
}
