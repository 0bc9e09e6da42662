/*
 * Checks that package_kind tells a package's kind from its first bytes alone. Each signature must
 * be present whole and in exact case. A cut prefix, a single letter, lower-case letters, HTML text
 * and empty input give unknown; bytes after a full signature do not matter.
 */
#include "core/package_kind.h"

#include <gtest/gtest.h>

namespace qv {

TEST(PackageKind, ToldFromTheFirstBytes) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view bytes;
    PackageKind kind;
  } cases[] = {
      {"MZ\x90\x00"sv, PackageKind::windows_executable},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest"sv, PackageKind::windows_installer},
      {"\xD0\xCF\x11\xE0"sv, PackageKind::unknown},
      {"PK\x03\x04"sv, PackageKind::zip_archive},
      {"PK\x05\x06"sv, PackageKind::zip_archive},
      {"\x7f" "ELF\x02"sv, PackageKind::elf_executable},
      {"#!/bin/sh\n"sv, PackageKind::script},
      {"M"sv, PackageKind::unknown},
      {"mz"sv, PackageKind::unknown},
      {"<html>"sv, PackageKind::unknown},
      {""sv, PackageKind::unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bytes));
    EXPECT_EQ(package_kind(c.bytes), c.kind);
  }
}

}  // namespace qv
