/*
 * Table tests of read_manifest. Accepted updater responses must give the expected version, notes,
 * url and signature, and refused ones must fail with exactly the expected text. Together they pin
 * the choice of package. A platforms object, when present and not null, is searched for
 * windows-x86_64-nsis and then windows-x86_64, and replaces the top-level url and signature.
 * Without it, the top-level pair is used.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

namespace qv::update {

namespace {
// Expected whenever platforms is an object without either name, even when a top-level pair is
// present or the version is lower.
constexpr const char* MISSING_PLATFORMS =
    "none of the platforms `windows-x86_64-nsis`, `windows-x86_64` was found on the response `platforms` object";
}

TEST(UpdateManifest, ReadsVersionNotesAndThePackageOfThisPlatform) {
  // The cases cover a leading v being dropped and name standing in for version. They read null
  // notes and pub_date as absent, accept a full RFC 3339 date with fraction and offset, and ignore
  // unknown keys whatever they hold.
  const struct {
    const char* name;
    const char* body;
    const char* version;
    // nullopt where the response has no notes or a null one.
    std::optional<std::string> notes;
    const char* url;
    const char* signature;
  } cases[] = {
      {"top-level pair, v dropped", R"({"version":"v1.0.17","url":"https://h/p.exe","signature":"c2ln"})", "1.0.17",
       std::nullopt, "https://h/p.exe", "c2ln"},
      {"name in place of version", R"({"name":"1.2.0","notes":"new","url":"https://h/a","signature":"s"})", "1.2.0",
       "new", "https://h/a", "s"},
      {"null notes and date", R"({"version":"1.0.17","notes":null,"pub_date":null,"url":"https://h/a","signature":"s"})",
       "1.0.17", std::nullopt, "https://h/a", "s"},
      {"valid date, other keys ignored",
       R"({"version":"1.0.17","pub_date":"2026-12-15T10:00:00.5+07:00","x":[1,{"y":2}],"url":"https://h/a","signature":"s"})",
       "1.0.17", std::nullopt, "https://h/a", "s"},
      {"only the second platform",
       R"({"version":"1.0.17","platforms":{"windows-x86_64":{"url":"https://h/64","signature":"s64","size":3}}})",
       "1.0.17", std::nullopt, "https://h/64", "s64"},
      {"both platforms: the first name wins, whatever the key order",
       R"({"version":"1.0.17","platforms":{"windows-x86_64":{"url":"https://h/64","signature":"s64"},
           "windows-x86_64-nsis":{"url":"https://h/nsis","signature":"snsis"}}})",
       "1.0.17", std::nullopt, "https://h/nsis", "snsis"},
      {"platforms win over the top-level pair",
       R"({"version":"1.0.17","url":"https://h/top","signature":"t","platforms":{"windows-x86_64":{"url":"https://h/64","signature":"s"}}})",
       "1.0.17", std::nullopt, "https://h/64", "s"},
      {"null platforms: the top-level pair",
       R"({"version":"1.0.17","platforms":null,"url":"https://h/top","signature":"t"})", "1.0.17", std::nullopt,
       "https://h/top", "t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_manifest(c.body);
    // ASSERT stops at the first refused case, since the fields below cannot be read from a
    // failure.
    ASSERT_TRUE(r.ok()) << r.failure().message;
    EXPECT_EQ(r->version_text, c.version);
    // The parsed version printed back must equal the expected text. So "v1.0.17" both loses its v
    // in version_text and parses to 1.0.17.
    EXPECT_EQ(to_text(r->version), c.version);
    EXPECT_EQ(r->notes, c.notes);
    EXPECT_EQ(r->url, c.url);
    EXPECT_EQ(r->signature, c.signature);
  }
}

// A key twice fails, whether at the top or inside a platform, and so do version and name together.
// A null version counts as missing, and numbers are refused where text is wanted. A version needs
// three parts and a date its offset, and url must be absolute. Every platform entry is checked,
// even one not chosen, and platforms without either name fail even when a top-level pair exists.
TEST(UpdateManifest, RefusesBrokenManifestsWithTheUpdatersText) {
  const struct {
    const char* name;
    const char* body;
    const char* failure;
  } cases[] = {
      {"not JSON", "<html>", "the updater response is not valid JSON"},
      {"empty", "", "the updater response is not valid JSON"},
      {"an array", R"([1])", "the updater response is not a JSON object"},
      {"duplicate top-level key", R"({"version":"1.0.17","version":"1.0.18","url":"https://h/a","signature":"s"})",
       "the updater response holds a key twice"},
      {"duplicate inside a platform",
       R"({"version":"1.0.17","platforms":{"windows-x86_64":{"url":"https://h/a","url":"https://h/b","signature":"s"}}})",
       "the updater response holds a key twice"},
      {"version and name", R"({"version":"1.0.17","name":"1.0.17","url":"https://h/a","signature":"s"})",
       "the updater response holds a key twice"},
      {"no version", R"({"url":"https://h/a","signature":"s"})", "the `version` field was not set on the updater response"},
      {"null version", R"({"version":null,"url":"https://h/a","signature":"s"})",
       "the `version` field was not set on the updater response"},
      {"version a number", R"({"version":1,"url":"https://h/a","signature":"s"})",
       "the `version` field of the updater response is not a semantic version"},
      {"version not semantic", R"({"version":"1.0","url":"https://h/a","signature":"s"})",
       "the `version` field of the updater response is not a semantic version"},
      {"notes a number", R"({"version":"1.0.17","notes":5,"url":"https://h/a","signature":"s"})",
       "the `notes` field of the updater response is not a text"},
      {"date without offset", R"({"version":"1.0.17","pub_date":"2026-12-15T10:00:00","url":"https://h/a","signature":"s"})",
       "the `pub_date` field of the updater response is not an RFC 3339 date and time"},
      {"date a number", R"({"version":"1.0.17","pub_date":20261215,"url":"https://h/a","signature":"s"})",
       "the `pub_date` field of the updater response is not an RFC 3339 date and time"},
      {"no url", R"({"version":"1.0.17","signature":"s"})", "the `url` field was not set on the updater response"},
      {"no signature", R"({"version":"1.0.17","url":"https://h/a"})",
       "the `signature` field was not set on the updater response"},
      {"relative url", R"({"version":"1.0.17","url":"/files/a.exe","signature":"s"})",
       "the `url` field of the updater response is not an absolute address"},
      {"signature a number", R"({"version":"1.0.17","url":"https://h/a","signature":7})",
       "the `signature` field of the updater response is not a text"},
      {"platforms an array", R"({"version":"1.0.17","platforms":[]})",
       "the `platforms` field of the updater response is not an object"},
      {"other platforms only", R"({"version":"1.0.17","platforms":{"linux-x86_64":{"url":"https://h/a","signature":"s"}}})",
       MISSING_PLATFORMS},
      {"empty platforms, top-level pair present",
       R"({"version":"1.0.17","platforms":{},"url":"https://h/a","signature":"s"})", MISSING_PLATFORMS},
      {"lower version still needs its platform", R"({"version":"0.1.0","platforms":{}})", MISSING_PLATFORMS},
      {"entry without signature", R"({"version":"1.0.17","platforms":{"windows-x86_64":{"url":"https://h/a"}}})",
       "the platform `windows-x86_64` on the updater response needs a `url` address and a `signature` text"},
      {"broken entry of another platform",
       R"({"version":"1.0.17","platforms":{"windows-x86_64":{"url":"https://h/a","signature":"s"},"darwin":{"url":1}}})",
       "the platform `darwin` on the updater response needs a `url` address and a `signature` text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_manifest(c.body);
    // ASSERT keeps failure() from being read on an unexpected success.
    ASSERT_FALSE(r.ok());
    // The texts must match exactly, so any change to a message needs the same change here.
    EXPECT_EQ(r.failure().message, c.failure);
  }
}

}  // namespace qv::update
