/*
 * Tests the helpers that build command lines for Windows. quote_windows_argument and
 * windows_command_line are checked by splitting their output back with a local copy of the C
 * runtime's rule. explorer_argument is checked for showing a file or a folder. On the batch-file
 * path, is_batch_file picks out scripts that run through cmd, and cmd_batch_tail and
 * cmd_batch_tail_raw build cmd's arguments or refuse them. The splitter exists only to read lines
 * back, so any quoting change that breaks the round trip fails here.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

namespace qv {

namespace {

// The C runtime's splitting rule (CommandLineToArgvW for arguments after the
// program name), so each quoted form is checked by reading it back.
std::vector<std::string> split_windows_command_line(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
      // Backslashes are counted first because their meaning depends on what follows. Before a
      // quote, each pair gives one backslash and an odd one escapes the quote; elsewhere they stay
      // literal. For example, three backslashes then a quote give one backslash and a literal
      // quote.
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
        continue;
      }
      arg.append(backslashes, '\\');
      // An unquoted blank or tab ends the argument. A quoted "" still yields an empty argument
      // because the push comes after the loop.
      if (i >= line.size() || (!quoted && (line[i] == ' ' || line[i] == '\t'))) break;
      arg += line[i++];
    }
    out.push_back(arg);
  }
  return out;
}

}  // namespace

TEST(WindowsCommandLine, QuotesOnlyWhereTheRuleNeedsAndEveryArgumentReadsBackUnchanged) {
  const struct {
    const char* argument;
    const char* written;
  } cases[] = {
      {"plain", "plain"},
      // Switches and addresses stay bare: a raw-line reader sees "/S" only so.
      {"/S", "/S"},
      {"/PID", "/PID"},
      {"/select,C:\\a\\b.png", "/select,C:\\a\\b.png"},
      {"qvgame://open?game=jx", "qvgame://open?game=jx"},
      {"", R"("")"},
      {"a b", R"("a b")"},
      {"a\tb", "\"a\tb\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a"b)", R"("a\"b")"},
      {R"("/S")", R"("\"/S\"")"},
      {R"(C:\dir\)", R"(C:\dir\)"},
      {R"(C:\my dir\)", R"("C:\my dir\\")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(a\\b)", R"(a\\b)"},
      {R"(\\server\share\x y)", R"("\\server\share\x y")"},
      {"C:\\เกม ไทย\\ตัวติดตั้ง.exe", "\"C:\\เกม ไทย\\ตัวติดตั้ง.exe\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(quote_windows_argument(c.argument), c.written);
  }
  std::vector<std::string> all;
  for (const auto& c : cases) all.emplace_back(c.argument);
  // All cases, the empty one included, joined into one line and split again must give back the
  // same list.
  EXPECT_EQ(split_windows_command_line(windows_command_line(all)), all);
}

// A selected file gets the "/select," prefix, while a folder is passed alone. The path is quoted
// when it holds a blank or a comma; Thai text without either stays bare.
TEST(ExplorerArgument, SelectCommaThenThePathQuotedWhereABlankOrACommaWouldSplitIt) {
  const struct {
    ExplorerShows what;
    const char* path;
    const char* argument;
  } cases[] = {
      {ExplorerShows::file_selected, R"(C:\u\QV-GAME\g\a.png)", R"(/select,C:\u\QV-GAME\g\a.png)"},
      {ExplorerShows::file_selected, R"(C:\u\QV-GAME\g\a,b.png)", R"(/select,"C:\u\QV-GAME\g\a,b.png")"},
      {ExplorerShows::file_selected, R"(C:\u\QV-GAME\Game, 2\a.png)", R"(/select,"C:\u\QV-GAME\Game, 2\a.png")"},
      {ExplorerShows::file_selected, R"(C:\u\QV-GAME\เกม ก\ภาพ.png)", R"(/select,"C:\u\QV-GAME\เกม ก\ภาพ.png")"},
      {ExplorerShows::folder, R"(C:\u\QV-GAME\เกม)", R"(C:\u\QV-GAME\เกม)"},
      {ExplorerShows::folder, R"(C:\u\QV-GAME\a,b)", R"("C:\u\QV-GAME\a,b")"},
      {ExplorerShows::folder, R"(C:\u\QV-GAME\Game A)", R"("C:\u\QV-GAME\Game A")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(explorer_argument(c.what, c.path), c.argument);
  }
}

}  // namespace qv

namespace qv {

TEST(BatchFile, TellsWhatWindowsHandsToCmdInAnyLetterCase) {
  // Matches .bat and .cmd in any case, also with trailing dots and blanks. The extension must
  // belong to the last path part and be the final one.
  for (const char* name : {"C:\\a\\run.bat", "C:\\a\\RUN.CMD", "x.Bat", "C:\\a\\run.bat. .", "C:\\a\\run.cmd "})
    EXPECT_TRUE(is_batch_file(name)) << name;
  for (const char* name : {"C:\\a\\run.exe", "C:\\a\\run.bat.exe", "C:\\a\\bat", ".ba", "C:\\a.bat\\run.exe", ""})
    EXPECT_FALSE(is_batch_file(name)) << name;
}

// cmd takes "/s /c" and then one pair of quotes off: what stays is the
// quoted script and its arguments, which cmd reads with its operators plain
// inside quotes. "%" (expanded even inside quotes), a quote and a line break
// cannot be passed unchanged: refused.
TEST(BatchFile, CmdRunsExactlyTheScriptWithExactlyItsArgumentsOrNothing) {
  // cmd's switches: /d skips AutoRun commands, /e:on turns extensions on and /v:off turns delayed
  // expansion off, so "!" passes bare. /s /c then strip the outer pair of quotes around everything
  // after them.
  constexpr std::string_view head = "/d /e:on /v:off /s /c \"";
  // The script is always quoted. Arguments with blanks, cmd operators, '=', ',', ';', '^' or
  // nothing at all are quoted, while plain switches and "!" stay bare. Any '%', quote, CR, LF or
  // NUL in the script or an argument refuses the whole line.
  const struct {
    std::string_view script;
    std::vector<std::string> args;
    std::optional<std::string> tail;
  } cases[] = {
      {"C:\\Games\\A&B\\uninst.bat", {"/S"}, "\"C:\\Games\\A&B\\uninst.bat\" /S"},
      {"C:\\Games\\A&B\\play.bat", {}, "\"C:\\Games\\A&B\\play.bat\""},
      {"C:\\G (x86)\\^!\\เกม.cmd", {"/S", "/NS"}, "\"C:\\G (x86)\\^!\\เกม.cmd\" /S /NS"},
      {"C:\\a.bat", {"a b", "x&y", "(1)", "k=v", "a,b;c", "^", "!", ""},
       "\"C:\\a.bat\" \"a b\" \"x&y\" \"(1)\" \"k=v\" \"a,b;c\" \"^\" ! \"\""},
      {"C:\\Games\\X %PATH% Y\\run.cmd", {}, std::nullopt},
      {"C:\\a.bat", {"100%"}, std::nullopt},
      {"C:\\a.bat", {"say \"hi\""}, std::nullopt},
      {"C:\\a.bat", {"one\r\ntwo"}, std::nullopt},
      {"C:\\a.bat", {"one\ntwo"}, std::nullopt},
      {"C:\\a.bat", {std::string("nul\0x", 5)}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const auto tail = cmd_batch_tail(c.script, c.args);
    EXPECT_EQ(tail, c.tail ? std::optional(std::string(head) + *c.tail + "\"") : std::nullopt);
  }
  // A line already written for another reader passes only without cmd's own.
  EXPECT_EQ(cmd_batch_tail_raw("C:\\a.bat", "/P /ARGS x"), std::string(head) + "\"C:\\a.bat\" /P /ARGS x\"");
  for (const char* tail : {"/ARGS \"a b\"", "a&b", "a|b", "(a)", "a^b", "50%", "a\nb"})
    EXPECT_EQ(cmd_batch_tail_raw("C:\\a.bat", tail), std::nullopt) << tail;
  EXPECT_EQ(cmd_batch_tail_raw("C:\\%x%.bat", ""), std::nullopt);
}

}  // namespace qv
