/*
 * Finds an embedded asset by scanning the table in order and decompresses it into a new buffer
 * sized to the stored original length; also picks a content type from the file's extension.
 */
#include "app/assets.h"

#include <brotli/decode.h>

namespace qv {

std::optional<std::string> lookup_asset(const AssetTable& table, std::string_view key) {
  for (const EmbeddedAsset& entry : table.entries) {
    if (entry.key != key) continue;
    // The decoder writes at most out_size bytes and sets out_size to the length it actually
    // produced; that value is checked below.
    std::string out(entry.original_size, '\0');
    size_t out_size = out.size();
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        entry.compressed_size, entry.compressed, &out_size, reinterpret_cast<uint8_t*>(out.data()));
    // A stream that does not decompress to exactly the stored length counts as missing.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != entry.original_size) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

std::string_view asset_content_type(std::string_view key) {
  // The match is case-sensitive and tried in order, so "a.HTML" falls through to
  // application/octet-stream.
  const auto ends_with = [&](std::string_view ext) { return key.ends_with(ext); };
  if (ends_with(".html")) return "text/html";
  if (ends_with(".js")) return "text/javascript";
  if (ends_with(".css")) return "text/css";
  if (ends_with(".png")) return "image/png";
  return "application/octet-stream";
}

}  // namespace qv
