#include "core/base64.h"

#include <sodium.h>

namespace qv {
namespace {

std::string encode(std::string_view bytes, int variant) {
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.size() - 1);  // the library writes a terminating NUL
  return out;
}

// Every byte is of the standard alphabet, or a "=" among the last two of a
// text whose length is a multiple of four. The library is not asked: its
// decoder (1.0.18) reads every byte from 0x80 to 0xFF as "/", so "é" would
// pass for "//".
bool has_only_base64_characters(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (letter_or_digit || c == '+' || c == '/') continue;
    if (c == '=' && text.size() % 4 == 0 && i + 2 >= text.size()) continue;
    return false;
  }
  return true;
}

}  // namespace

std::string encode_base64(std::string_view bytes) {
  return encode(bytes, sodium_base64_VARIANT_ORIGINAL);
}

std::string encode_base64_url_nopad(std::string_view bytes) {
  return encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> decode_base64(std::string_view text) {
  if (!has_only_base64_characters(text)) return std::nullopt;
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t written = 0;
  const char* end = nullptr;
  // The library itself refuses missing padding and non-zero left-over bits;
  // it stops at the first foreign character, so the end must be the text's.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &written, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  if (end != text.data() + text.size()) return std::nullopt;
  out.resize(written);
  return out;
}

}  // namespace qv
