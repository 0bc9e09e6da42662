/*
 * Classifies bytes by their leading signature alone, testing each known prefix in turn and
 * answering unknown when none matches. Bytes shorter than a prefix fail that test.
 */
#include "core/package_kind.h"

namespace qv {

PackageKind package_kind(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.starts_with("MZ"sv)) return PackageKind::windows_executable;
  if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return PackageKind::windows_installer;
  if (bytes.starts_with("PK\x03\x04"sv) || bytes.starts_with("PK\x05\x06"sv)) return PackageKind::zip_archive;
  if (bytes.starts_with("\x7f" "ELF"sv)) return PackageKind::elf_executable;
  if (bytes.starts_with("#!"sv)) return PackageKind::script;
  return PackageKind::unknown;
}

}  // namespace qv
