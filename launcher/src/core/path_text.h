// core/path_text.h — the one conversion between our text (UTF-8, as the
// page, the servers and the registry give it) and the system's paths. Pure;
// any thread.
//
// A std::filesystem::path made from a narrow std::string, or read back with
// .string(), goes through the C runtime's narrow code page on Windows, which
// is not UTF-8: "Café" becomes "CafÃ©" and a Thai name turns into control
// characters. Every path formed from outside text, and every path given back
// as text, passes through these two instead. On Linux a path is its bytes and
// both leave them as they are.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// `text` as a path of this system. On Windows each invalid UTF-8 sequence
// becomes U+FFFD (never an exception, never a byte read as a code point).
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8 text. On Windows an unpaired surrogate becomes U+FFFD.
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace qv
