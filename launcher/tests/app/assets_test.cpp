/*
 * Tests the embedded asset table, starting with exactly which keys it holds. lookup_asset must
 * find only exact keys and return bytes equal to the source files on disk. A stream that cannot be
 * decompressed must read as not found, and asset_content_type must pick the media type from the
 * extension. The corruption test builds its own AssetTable from Brotli streams made on the spot,
 * so it does not rest on the embedded data.
 */
#include "app/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/test_env.h"

namespace qv {

TEST(EmbeddedAssets, HoldsExactlyThePagesNineFiles) {
  std::vector<std::string> keys;
  for (const auto& e : EMBEDDED_ASSETS.entries) keys.emplace_back(e.key);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"/app.css", "/app.js", "/assets/favicon.png", "/assets/qv-logo.png",
                                            "/assets/qv-mark.png", "/i18n.js", "/index.html", "/mock.js", "/sfx.js"}));
  // Each of the four script hashes must be wrapped in single quotes, start with sha256- and end
  // with '=' padding.
  EXPECT_EQ(EMBEDDED_ASSETS.script_hashes.size(), 4u);
  for (auto h : EMBEDDED_ASSETS.script_hashes) EXPECT_TRUE(h.starts_with("'sha256-") && h.ends_with("='"));
}

TEST(EmbeddedAssets, LookupIsExactAndRoundTripsTheBytes) {
  for (const auto& e : EMBEDDED_ASSETS.entries) {
    SCOPED_TRACE(e.key);
    auto bytes = lookup_asset(EMBEDDED_ASSETS, e.key);
    ASSERT_TRUE(bytes);
    // A key maps to the file of the same path under the source tree's src folder; the key's
    // leading slash joins the two parts.
    EXPECT_EQ(*bytes, test::read_file(std::string(QV_SOURCE_DIR) + "/src" + std::string(e.key)));
  }
  // Keys match exactly: no case folding and no added or trimmed slash. Neither the root "/" nor
  // the empty key stands for "/index.html".
  for (const char* miss : {"index.html", "/INDEX.HTML", "/index.html/", "", "/", "/missing.js"}) {
    SCOPED_TRACE(miss);
    EXPECT_FALSE(lookup_asset(EMBEDDED_ASSETS, miss));
  }
}

TEST(EmbeddedAssets, ACorruptStreamIsNotFound) {
  const std::string page = "<!doctype html><p>hello</p>";
  // BrotliEncoderMaxCompressedSize gives an upper bound. The real output size comes back through
  // size, and the string is cut to it afterwards.
  std::string packed(BrotliEncoderMaxCompressedSize(page.size()), '\0');
  size_t size = packed.size();
  ASSERT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, page.size(),
                                    reinterpret_cast<const uint8_t*>(page.data()), &size,
                                    reinterpret_cast<uint8_t*>(packed.data())));
  packed.resize(size);
  std::string broken = packed;
  // Three bad streams are made from one good one: a middle byte flipped by XOR, the stream cut in
  // half, and the raw page stored as if compressed. Each entry still claims the page's length as
  // its unpacked size.
  broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x5a);
  const std::string truncated = packed.substr(0, packed.size() / 2);
  const auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
  const EmbeddedAsset entries[] = {
      {"/good.html", bytes(packed), packed.size(), page.size()},
      {"/broken.html", bytes(broken), broken.size(), page.size()},
      {"/short.html", bytes(truncated), truncated.size(), page.size()},
      {"/garbage.html", bytes(page), page.size(), page.size()},
  };
  // The table is given no script hashes.
  const AssetTable table{entries, {}};
  EXPECT_EQ(lookup_asset(table, "/good.html"), page);
  for (const char* key : {"/broken.html", "/short.html", "/garbage.html"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(lookup_asset(table, key));
  }
}

TEST(EmbeddedAssets, ContentTypeFollowsTheExtension) {
  EXPECT_EQ(asset_content_type("/index.html"), "text/html");
  EXPECT_EQ(asset_content_type("/app.js"), "text/javascript");
  EXPECT_EQ(asset_content_type("/app.css"), "text/css");
  EXPECT_EQ(asset_content_type("/assets/qv-logo.png"), "image/png");
}

}  // namespace qv
