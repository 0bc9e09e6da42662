// The names pictures are saved under, the paths the page may have revealed,
// and the picture items of a download call.
// Input: a name, NUL, an address, NUL, a path; the whole input is also read
// as the items argument.
#include "core/json.h"
#include "core/text.h"
#include "core/utf8.h"
#include "files/dl_items.h"
#include "files/names.h"
#include "files/picture_paths.h"
#include "fuzz_support.h"

namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// One file-name component that Windows accepts: never empty, no refused
// character, no blank or dot at either end, at most 120 characters.
void check_file_name(const std::string& name) {
  QV_FUZZ_CHECK(qv::is_valid_utf8(name));
  const std::u32string text = qv::decode_utf8(name);
  QV_FUZZ_CHECK(!text.empty() && text.size() <= 120);
  for (const char32_t c : text) QV_FUZZ_CHECK(!is_control(c) && std::u32string_view(U"<>:\"/\\|?*").find(c) == std::u32string_view::npos);
  for (const char32_t end : {text.front(), text.back()}) QV_FUZZ_CHECK(end != U'.' && !qv::is_unicode_space(end));
  QV_FUZZ_CHECK(qv::sanitize_file_name(name) == name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = qv::fuzz::split_input(data, size, '\0', 3);
  check_file_name(qv::sanitize_file_name(parts[0]));
  const std::string stem = qv::picture_stem(parts[0]);
  check_file_name(stem);

  const std::string ext = qv::picture_extension(parts[1]);
  QV_FUZZ_CHECK(qv::is_valid_utf8(ext));
  for (const char32_t c : qv::decode_utf8(ext)) QV_FUZZ_CHECK(!is_control(c) && c != U'/' && c != U'\\');
  QV_FUZZ_CHECK(qv::numbered_file_name(stem, ext, 2) == stem + " (2)." + ext);

  if (const auto inside = qv::path_inside(parts[2], "/home/u/Downloads/QV-GAME")) {
    QV_FUZZ_CHECK(inside->starts_with("/home/u/Downloads/QV-GAME"));
    QV_FUZZ_CHECK(inside->find("..") == std::string::npos && inside->find("//") == std::string::npos);
  }

  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  if (const auto items = qv::parse_json(whole)) (void)qv::read_dl_items(*items, !qv::parse_json_unique_keys(whole));
  return 0;
}
