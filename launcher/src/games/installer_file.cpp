#include "games/installer_file.h"

namespace qv {
namespace {

// Bytes of the UTF-8 character starting at `at` (a stray byte counts as one).
std::size_t character_length(std::string_view s, std::size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  for (std::size_t i = 1; i < length; ++i)
    if (at + i >= s.size() || (static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return 1;
  return length;
}

bool is_id_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string installer_file_name(std::string_view game_id, std::string_view version) {
  std::string name;
  for (std::size_t at = 0; at < game_id.size();) {
    const std::size_t length = character_length(game_id, at);
    name += length == 1 && is_id_character(game_id[at]) ? game_id[at] : '_';
    at += length;
  }
  name += '-';
  for (char c : version) {
    const bool refused = static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    name += refused ? '_' : c;
  }
  return name + "-setup.exe";
}

}  // namespace qv
