#include "files/names.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/utf8.h"

namespace qv {
namespace {

std::string times(int n, const std::string& text) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}
std::string thai(int n) { return times(n, "ก"); }

// Both systems' limits, whichever system this build is for.
const struct {
  const char* system;
  NameLimit limit;
} SYSTEMS[] = {{"Linux", LINUX_NAME_LIMIT}, {"Windows", WINDOWS_NAME_LIMIT}};

}  // namespace

TEST(SanitizeFileName, ReplacesRefusedCharactersThenTrimsAndCuts) {
  const std::string long_name(200, 'a');
  const struct {
    std::string in, want;
  } cases[] = {
      {"A:B", "A_B"},
      {"<>:\"/\\|?*", "_________"},
      {std::string("a\0b", 3), "a_b"},
      {"a\x1f" "b\x7f" "c", "a_b_c"},
      {"a\xc2\x85" "b\xc2\x9f" "c", "a_b_c"},      // C1 controls
      {"  \xe3\x80\x80 Game \xc2\xa0 ", "Game"},  // Unicode white space at both ends
      {"..name..", "name"},
      {" . a . ", "a"},
      {" . . ", "image"},
      {std::string(119, 'a') + " b", std::string(119, 'a')},
      {"", "image"},
      {" ... ", "image"},
      {"...", "image"},
      {long_name, std::string(120, 'a')},
      {"  " + long_name, std::string(120, 'a')},  // the cut comes after trimming
      {"เกม ทดสอบ", "เกม ทดสอบ"},
      {"a\xff", "a\xEF\xBF\xBD"},  // a broken byte is read as U+FFFD, never passed on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(sanitize_file_name(c.in), c.want);
  }
}

TEST(SanitizeFileName, NamesWindowsReadsAsDevicesBecomeOrdinaryNames) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"CON", "CON_"},           {"nul", "nul_"},           {"Aux", "Aux_"},
      {"prn", "prn_"},           {"COM1", "COM1_"},         {"lpt9", "lpt9_"},
      {"LPT1.", "LPT1_"},        {"LPT1...", "LPT1_"},      {"CON.png", "CON_.png"},
      {"nul.tar.gz", "nul_.tar.gz"}, {"con .txt", "con_ .txt"}, {" AUX ", "AUX_"},
      {"COM¹", "COM¹_"}, {"COM:1", "COM_1"},    {"COM1 .png", "COM1_ .png"},
      // Only the whole part before the first ".": these are files.
      {"COM0", "COM0"},          {"COM10", "COM10"},        {"CONSOLE", "CONSOLE"},
      {"NULL", "NULL"},          {"a.nul", "a.nul"},        {"xcon", "xcon"},
      {"ค่อน", "ค่อน"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(sanitize_file_name(c.in), c.want);
  }
  // The stem of a picture's file follows the same rule; its extension
  // comes after the "_".
  EXPECT_EQ(numbered_file_name(picture_stem("sub/nul.jpg", "jpg"), picture_extension("https://h/nul.jpg"), 1), "nul_.jpg");
  EXPECT_EQ(numbered_file_name(picture_stem("CON", "png"), "png", 2), "CON_ (2).png");
}

TEST(SanitizeFileName, KeepsWithinEachSystemsLimitAndGivesAFormedNameBackUnchanged) {
  const std::string emoji = "\U0001F3AE";  // 4 bytes, 2 UTF-16 units
  const struct {
    std::string in, linux_want, windows_want;
  } cases[] = {
      {thai(130), thai(85), thai(120)},  // 120 scalar values, and 255 bytes on Linux
      {thai(86), thai(85), thai(86)},
      {times(130, emoji), times(63, emoji), times(120, emoji)},
      {thai(84) + " " + thai(10), thai(84), thai(84) + " " + thai(10)},  // a cut before a blank trims it
      // The device mend within the limits, not after them.
      {"CON." + std::string(116, 'a'), "CON_." + std::string(115, 'a'), "CON_." + std::string(115, 'a')},
      {"CON" + std::string(200, ' ') + "x", "CON_", "CON_"},  // a device the cut leaves
      {"nul." + thai(120), "nul_." + thai(83), "nul_." + thai(115)},
  };
  for (const auto& c : cases) {
    for (const auto& s : SYSTEMS) {
      const std::string& want = s.limit.measure == NameMeasure::utf8_bytes ? c.linux_want : c.windows_want;
      SCOPED_TRACE(std::string(s.system) + ": " + c.in);
      EXPECT_EQ(sanitize_file_name(c.in, s.limit), want);
      EXPECT_EQ(sanitize_file_name(want, s.limit), want);
      EXPECT_LE(name_length(want, s.limit.measure), s.limit.most);
    }
  }
}

TEST(PictureFileName, FitsEachSystemsLimitWithTheLongestNumberAndFormsAgainUnchanged) {
  const std::string emoji = "\U0001F3AE";
  const struct {
    std::string name, url, linux_stem, linux_ext, windows_stem, windows_ext;
  } cases[] = {
      // 255 less " (4294967295)", "." and the extension: 238 on Linux is 79 Thai letters.
      {thai(100), "https://h/p/a.png", thai(79), "png", thai(100), "png"},
      {"sub/" + thai(100) + ".final.png", "https://h/p/a.PNG?v=1", thai(79), "png", thai(100) + ".final", "png"},
      {times(130, emoji), "https://h/p/a.png", times(59, emoji), "png", times(119, emoji), "png"},
      {"photo", "https://h/p/a." + std::string(300, 'x'), "photo", std::string(16, 'x'), "photo", std::string(16, 'x')},
      {thai(100), "https://h/p/a." + thai(30), thai(75), thai(5), thai(100), thai(16)},
      {"CON" + std::string(300, ' ') + "x", "https://h/p/a.png", "CON_", "png", "CON_", "png"},
  };
  for (const auto& c : cases) {
    for (const auto& s : SYSTEMS) {
      const bool is_linux = s.limit.measure == NameMeasure::utf8_bytes;
      SCOPED_TRACE(std::string(s.system) + ": " + c.name + " from " + c.url);
      const std::string ext = picture_extension(c.url, s.limit);
      const std::string stem = picture_stem(c.name, ext, s.limit);
      EXPECT_EQ(ext, is_linux ? c.linux_ext : c.windows_ext);
      EXPECT_EQ(stem, is_linux ? c.linux_stem : c.windows_stem);
      EXPECT_LE(name_length(numbered_file_name(stem, ext, UINT_MAX), s.limit.measure), s.limit.most);
      EXPECT_EQ(picture_stem(numbered_file_name(stem, ext, 1), ext, s.limit), stem);
    }
  }
}

TEST(PictureExtension, FromTheLastComponentBeforeTheQuery) {
  const struct {
    std::string url, want;
  } cases[] = {
      {"https://h/g/photo.png", "png"},
      {"https://h/g/photo.PNG?v=3", "png"},
      {"https://h/g/photo.final.JpEg", "jpeg"},
      {"https://h/g/photo", "jpg"},
      {"https://h/g/", "jpg"},
      {"https://h/g/.png", "jpg"},         // nothing before the dot
      {"https://h/g/photo.", ""},          // ends in ".": empty, stays empty
      {"https://h/g\\sub\\a.gif", "gif"},  // "\" separates too
      {"https://h/a.b/photo", "jpg"},      // a dot in a folder is not the file's
      {"https://h/g/photo.png?x=a.b/c.tif", "png"},
      {"https://h/g/photo.WEBP#frag", "webp#frag"},
      {"https://h/g/a.\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // Unicode lower-casing
      {"https://h/g/a.\xC4\xB0", "i\xCC\x87"},                   // full mapping of U+0130
      {std::string("https://h/g/a.p\0g", 17), "p_g"},            // NUL never reaches a name
      {"https://h/g/pic.png:evil", "png_evil"},                 // never an alternate stream
      {"https://h/g/pic:x.png", "png"},
      {"https://h/p/a.p*g", "p_g"},  // Windows' refused characters, as in a name
      {"https://h/p/a.<|>\"g", "____g"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(picture_extension(c.url), c.want);
  }
}

TEST(PictureStem, FromTheNamesLastComponent) {
  const struct {
    std::string name, want;
  } cases[] = {
      {"photo.png", "photo"},
      {"sub/photo.final.png", "photo.final"},
      {"sub\\photo.png", "photo"},
      {"photo", "photo"},
      {".hidden", "hidden"},  // whole component, then dots trimmed
      {"photo.", "photo"},
      {"ab:c.png", "ab_c"},
      {"a:b.png", "b"},  // read as the drive "a:" and the name "b.png"
      {"C:photo.png", "photo"},  // a drive is a prefix, not part of the name
      {"C:", "image"},
      {"", "image"},
      {"a/..", "image"},
      {"..", "image"},
      {".", "image"},
      {"photo/", "photo"},
      {"photo/.", "photo"},
      {"  .png", "image"},
      {"a\tb.png", "a_b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(picture_stem(c.name, "png"), c.want);
  }
}

TEST(NumberedFileName, FirstPlainThenCounted) {
  EXPECT_EQ(numbered_file_name("photo", "png", 1), "photo.png");
  EXPECT_EQ(numbered_file_name("photo", "png", 2), "photo (2).png");
  EXPECT_EQ(numbered_file_name("photo", "png", 13), "photo (13).png");
  EXPECT_EQ(numbered_file_name("photo", "", 2), "photo (2).");
}

}  // namespace qv
