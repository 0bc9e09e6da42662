// The names pictures are saved under, the paths the page may have revealed,
// and the picture items of a download call.
// Input: a name, NUL, an address, NUL, a path; the whole input is also read
// as the items argument.
#include <climits>

#include "core/file_name.h"
#include "core/json.h"
#include "core/windows_path.h"
#include "core/text.h"
#include "core/utf8.h"
#include "files/dl_items.h"
#include "files/names.h"
#include "files/picture_paths.h"
#include "fuzz_support.h"

namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
bool is_refused(char32_t c) { return is_control(c) || std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos; }

// One file-name component that Windows accepts: never empty, no refused
// character, no blank or dot at either end, no device, at most 120
// characters and within the limit, and the same when formed again.
void check_file_name(const std::string& name, qv::NameLimit limit) {
  QV_FUZZ_CHECK(qv::is_valid_utf8(name));
  const std::u32string text = qv::decode_utf8(name);
  QV_FUZZ_CHECK(!text.empty() && text.size() <= 120 && qv::name_length(text, limit.measure) <= limit.most);
  for (const char32_t c : text) QV_FUZZ_CHECK(!is_refused(c));
  for (const char32_t end : {text.front(), text.back()}) QV_FUZZ_CHECK(end != U'.' && !qv::is_unicode_space(end));
  QV_FUZZ_CHECK(!qv::is_windows_device_name(name));
  QV_FUZZ_CHECK(qv::sanitize_file_name(name, limit) == name);
}

void check_picture_names(const std::vector<std::string_view>& parts, qv::NameLimit limit) {
  check_file_name(qv::sanitize_file_name(parts[0], limit), limit);
  const std::string ext = qv::picture_extension(parts[1], limit);
  QV_FUZZ_CHECK(qv::is_valid_utf8(ext));
  for (const char32_t c : qv::decode_utf8(ext)) QV_FUZZ_CHECK(!is_refused(c));
  const std::string stem = qv::picture_stem(parts[0], ext, limit);
  check_file_name(stem, limit);
  QV_FUZZ_CHECK(qv::numbered_file_name(stem, ext, 2) == stem + " (2)." + ext);
  QV_FUZZ_CHECK(qv::name_length(qv::numbered_file_name(stem, ext, UINT_MAX), limit.measure) <= limit.most);
  QV_FUZZ_CHECK(qv::picture_stem(qv::numbered_file_name(stem, ext, 1), ext, limit) == stem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = qv::fuzz::split_input(data, size, '\0', 3);
  check_picture_names(parts, qv::LINUX_NAME_LIMIT);
  check_picture_names(parts, qv::WINDOWS_NAME_LIMIT);

  if (const auto inside = qv::path_inside(parts[2], "/home/u/Downloads/QV-GAME")) {
    QV_FUZZ_CHECK(inside->starts_with("/home/u/Downloads/QV-GAME"));
    QV_FUZZ_CHECK(inside->find("..") == std::string::npos && inside->find("//") == std::string::npos);
  }
  if (const auto inside = qv::path_inside(parts[2], "C:\\u\\Downloads\\QV-GAME")) {
    for (const auto part : qv::windows_path_parts(*inside)) QV_FUZZ_CHECK(!qv::is_windows_device_name(part));
  }

  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  if (const auto items = qv::parse_json(whole)) (void)qv::read_dl_items(*items, !qv::parse_json_unique_keys(whole));
  return 0;
}
