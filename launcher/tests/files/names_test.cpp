#include "files/names.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {

TEST(SanitizeFileName, ReplacesRefusedCharactersThenTrimsAndCuts) {
  const std::string long_name(200, 'a');
  std::string thai130, thai120;
  for (int i = 0; i < 130; ++i) thai130 += "ก";
  for (int i = 0; i < 120; ++i) thai120 += "ก";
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
      {thai130, thai120},                        // scalar values, not bytes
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
      {"COM¹", "COM¹_"}, {"COM:1", "COM_1"},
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
  EXPECT_EQ(numbered_file_name(picture_stem("sub/nul.jpg"), picture_extension("https://h/nul.jpg"), 1), "nul_.jpg");
  EXPECT_EQ(numbered_file_name(picture_stem("CON"), "png", 2), "CON_ (2).png");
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
    EXPECT_EQ(picture_stem(c.name), c.want);
  }
}

TEST(NumberedFileName, FirstPlainThenCounted) {
  EXPECT_EQ(numbered_file_name("photo", "png", 1), "photo.png");
  EXPECT_EQ(numbered_file_name("photo", "png", 2), "photo (2).png");
  EXPECT_EQ(numbered_file_name("photo", "png", 13), "photo (13).png");
  EXPECT_EQ(numbered_file_name("photo", "", 2), "photo (2).");
}

}  // namespace qv
