// core/package_kind.h — what kind of program package some bytes are, told
// from their first bytes alone (never from a name). Pure; any thread.
#pragma once

#include <string_view>

namespace qv {

enum class PackageKind {
  windows_executable,  // "MZ"
  windows_installer,   // the compound-file signature D0 CF 11 E0 A1 B1 1A E1
  zip_archive,         // "PK\x03\x04" (or an empty archive's "PK\x05\x06")
  elf_executable,      // "\x7fELF"
  script,              // "#!"
  unknown,
};

PackageKind package_kind(std::string_view bytes);

}  // namespace qv
