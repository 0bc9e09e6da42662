// app/assets.h — the page's files compiled into the program, brotli-compressed.
// Read-only after start; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv {

struct EmbeddedAsset {
  std::string_view key;  // "/index.html", "/assets/qv-logo.png", ...
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t original_size;  // reserved before decompressing
};

struct AssetTable {
  std::span<const EmbeddedAsset> entries;
  // "'sha256-<base64>'" of each script, as policy source texts; they take
  // effect only where a content-security policy is configured (none is).
  std::span<const std::string_view> script_hashes;
};

// The table the build made from src/ (generated code).
extern const AssetTable EMBEDDED_ASSETS;

// The decompressed bytes of the entry whose key equals `key` byte for byte;
// nothing when there is none or its stream does not decompress. Every call
// decompresses again: no copy is kept.
std::optional<std::string> lookup_asset(const AssetTable& table, std::string_view key);

// The content type by the file's extension: text/html, text/javascript,
// text/css, image/png; application/octet-stream for anything else.
std::string_view asset_content_type(std::string_view key);

}  // namespace qv
