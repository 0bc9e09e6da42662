#include "games/installer_file.h"

#include <limits>

#include "core/utf8.h"

namespace qv {
namespace {

static_assert(MOST_INSTALLER_NUMBER_UNITS == 1 + std::numeric_limits<int>::digits10 + 1, "\"-\" and the digits");

constexpr std::u32string_view INSTALLER_NAME_END = U"-setup.exe";

bool is_id_character(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'-';
}

}  // namespace

std::string game_installer_file_name(std::string_view game_id, std::string_view version, NameLimit limit) {
  std::u32string name = decode_utf8(game_id);
  for (char32_t& c : name)
    if (!is_id_character(c)) c = U'_';
  name += U'-';
  for (char32_t c : decode_utf8(version)) name += is_refused_in_file_name(c) ? U'_' : c;
  // Nothing of it is a device or ends in a blank: the "-" and ".exe" see to that.
  const std::size_t room = limit.most - INSTALLER_NAME_END.size() - MOST_INSTALLER_NUMBER_UNITS;
  name.resize(characters_within(name, limit.measure, room));
  return encode_utf8(name + std::u32string(INSTALLER_NAME_END));
}

}  // namespace qv
