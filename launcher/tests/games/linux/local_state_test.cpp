/*
 * Tests how local_game_info reads a game's uninstall entry from a registry kept under the test's
 * own directory, and how find_game_pids matches running processes by their executable file. SetUp
 * points QV_REGISTRY_DIR at that directory and builds a Games/Demo folder whose files are the
 * candidates the cases choose among: two spellings of demo.exe, an icon, a folder named like a
 * program, and a program outside Demo. Each test writes values under the uninstall key with set,
 * then compares the LocalGame fields or its JSON text. RunningCopy starts a real process so that
 * the process table has something to find.
 */
#include "games/local_state.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/utf16.h"
#include "games/process_table.h"
#include "games/uninstall_entry.h"
#include "platform/linux/registry_store.h"
#include "support/test_env.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using platform::Hive;
using platform::RegistryValue;
namespace reg_type = platform::reg_type;

// Product names are appended straight after the trailing backslash, so each product is one subkey
// of this key.
const std::string UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Builds a string value as the registry holds it: UTF-16LE text followed by a two-byte terminator.
// The dereference assumes the conversion succeeds, as it does for the plain test texts.
RegistryValue sz(std::string_view text) { return {reg_type::sz, *utf16le_from_utf8(text) + std::string(2, '\0')}; }

class LocalState : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before anything reads the registry, so every platform call in the test goes to a store
    // under this test's own root. The final 1 replaces any value already in the environment.
    setenv("QV_REGISTRY_DIR", (env_.root() / "registry").c_str(), 1);
    // Resolved with fs::canonical, so the expected paths built from games_ hold no symbolic links
    // or relative parts. The cases compare paths as text.
    games_ = fs::canonical(env_.root()) / "Games";
    fs::create_directories(games_ / "Demo");
    test::write_file(games_ / "Demo" / "demo.exe", "x");
    // A second file that differs only in letter case. On a case-sensitive file system both exist,
    // so the cases show which spelling is returned.
    test::write_file(games_ / "Demo" / "DEMO.EXE", "x");
    test::write_file(games_ / "Demo" / "demo.ico", "x");
    // A directory with a program's name, for the case where the display icon points at a folder.
    fs::create_directories(games_ / "Demo" / "folder.exe");
    // Lies beside Demo, outside the install location, for the cases where the exe climbs out of it
    // or is absolute.
    test::write_file(games_ / "outside.exe", "x");
  }
  // Removes the override so that later tests do not inherit this test's registry directory.
  void TearDown() override { unsetenv("QV_REGISTRY_DIR"); }

  void set(Hive hive, const std::string& product, const std::string& name, const RegistryValue& value) {
    // A failed write stops the current test at once. Overwrite::allow lets the case loops write
    // the same value name again.
    ASSERT_TRUE(platform::set_value(hive, UNINSTALL_KEY + product, name, value, platform::Overwrite::allow));
  }
  std::string dir() const { return (games_ / "Demo").string(); }

  test::TestEnv env_;
  fs::path games_;
};

// With no key at all, every optional field serializes as null and both flags as false.
TEST_F(LocalState, WithoutAnEntryEverythingIsNullAndFalse) {
  EXPECT_EQ(to_text(to_json(local_game_info("Demo", "demo.exe"))),
            R"({"installed":false,"version":null,"dir":null,"exe":null,"uninstaller":null,"running":false})");
}

TEST_F(LocalState, TheFirstHiveThatOpensIsTheOneRead) {
  // An empty key in the user hive hides the machine hive's complete entry for the same product.
  // The first hive whose key opens is the one read; the two are not merged.
  ASSERT_TRUE(platform::create_key(Hive::current_user, UNINSTALL_KEY + "Demo"));
  set(Hive::local_machine, "Demo", "DisplayVersion", sz("1.0"));
  set(Hive::local_machine, "Demo", "InstallLocation", sz(dir()));
  EXPECT_EQ(to_text(to_json(local_game_info("Demo", "demo.exe"))),
            R"({"installed":false,"version":null,"dir":null,"exe":null,"uninstaller":null,"running":false})");

  set(Hive::local_machine, "Other", "DisplayVersion", sz("2.0"));
  // Looked up as "other" while stored as "Other", so product names match in any letter case.
  EXPECT_EQ(local_game_info("other", std::nullopt).version, "2.0") << "the machine's entry when the user has none";
}

TEST_F(LocalState, NamesThatAreNotOneKeyNameHaveNoEntry) {
  set(Hive::current_user, "Demo", "DisplayVersion", sz("1.0"));
  set(Hive::current_user, "Demo\\Sub", "DisplayVersion", sz("1.0"));
  // Each name is refused: an empty name, a path with a backslash, an embedded NUL (the length 5
  // keeps it in the string), a line feed, DEL and a two-byte control character. The Demo\Sub key
  // does exist, so its refusal comes from the name and not from a missing key.
  for (const std::string& name : std::vector<std::string>{"", "Demo\\Sub", std::string("Demo\0", 5), "Demo\n", "Demo\x7F", "Demo\xC2\x85"}) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_FALSE(read_uninstall_entry(name));
  }
  // The key is stored as Demo, and the lookup ignores letter case.
  EXPECT_TRUE(read_uninstall_entry("DEMO"));
  EXPECT_FALSE(read_uninstall_entry("Demo ")) << "not trimmed";
}

TEST_F(LocalState, VersionIsTextAsStored) {
  struct Case {
    const char* name;
    RegistryValue value;
    std::optional<std::string> want;
  } cases[] = {
      {"number", {reg_type::dword, std::string("\x01\0\0\0", 4)}, std::nullopt},
      {"blanks only", sz("   "), std::nullopt},
      {"blanks kept around digits", sz(" 1.2 "), " 1.2 "},
      {"odd length", {reg_type::sz, *utf16le_from_utf8("1.3") + "\0"}, "1.3"},
  };
  // A number is not text and blanks alone are no version. Blanks around digits are kept, and a
  // string whose byte length is odd still yields its complete UTF-16 units.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set(Hive::current_user, "Demo", "DisplayVersion", c.value);
    EXPECT_EQ(to_json(local_game_info("Demo", std::nullopt))["version"],
              c.want ? ordered_json(*c.want) : ordered_json(nullptr));
  }
}

// Compares the chosen program across the ways an entry can name it: a display icon with or without
// an index, an install location plus the caller's exe name, or neither. Results outside the
// location, missing files, directories and paths with an embedded NUL all give no program.
TEST_F(LocalState, ChoosesTheExecutable) {
  const std::string d = dir();
  struct Case {
    const char* name;
    std::optional<std::string> icon, location;
    std::optional<std::string> exe;
    std::optional<std::string> want;
  } cases[] = {
      {"display icon with index, any letter case", "\"" + d + "/DEMO.EXE\",0", std::nullopt, std::nullopt, d + "/DEMO.EXE"},
      {"display icon wins over the location", d + "/DEMO.EXE", d, "demo.exe", d + "/DEMO.EXE"},
      {"icon that is no program: location and exe", d + "/demo.ico", d, "demo.exe", d + "/demo.exe"},
      {"icon that is no program, no exe", d + "/demo.ico", d, std::nullopt, std::nullopt},
      {"icon that is a folder", d + "/folder.exe", d, "demo.exe", d + "/demo.exe"},
      {"icon that is missing", d + "/gone.exe", std::nullopt, "demo.exe", std::nullopt},
      {"location with a trailing separator", std::nullopt, d + "/", "demo.exe", d + "/demo.exe"},
      {"quoted location", std::nullopt, "\"" + d + "\"", "demo.exe", d + "/demo.exe"},
      {"exe in a subfolder", std::nullopt, games_.string(), "Demo/demo.exe", games_.string() + "/Demo/demo.exe"},
      {"exe climbing out", std::nullopt, d, "../outside.exe", std::nullopt},
      {"absolute exe", std::nullopt, d, games_.string() + "/outside.exe", std::nullopt},
      {"exe missing in the location", std::nullopt, d, "other.exe", std::nullopt},
      {"NUL inside the icon path", d + "/DEMO.EXE" + std::string("\0x.exe", 6), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)platform::delete_key(Hive::current_user, UNINSTALL_KEY + "Demo");
    set(Hive::current_user, "Demo", "UninstallString", sz("\"" + d + "/uninstall\" /S"));
    if (c.icon) set(Hive::current_user, "Demo", "DisplayIcon", sz(*c.icon));
    if (c.location) set(Hive::current_user, "Demo", "InstallLocation", sz(*c.location));
    const LocalGame game = local_game_info("Demo", c.exe);
    EXPECT_EQ(game.exe, c.want);
    // installed follows exe: an entry whose program is not found counts as not installed.
    EXPECT_EQ(game.installed, c.want.has_value());
    EXPECT_FALSE(game.running);
    EXPECT_EQ(game.uninstaller, d + "/uninstall") << "filled whether or not a program was found";
    if (c.location) {
      // dir is the cleaned location, so the quoted and trailing-separator cases compare against
      // the cleaned form.
      EXPECT_EQ(game.dir, clean_registry_path(*c.location));
    }
  }
}

// What installers write: a sequel's folder beside the first game's, whose
// name ends in ",2"; the uninstaller as the display icon; expandable strings.
// Each case in either hive.
TEST_F(LocalState, EntriesAsInstallersWriteThem) {
  // The sequel's folder name ends in ",2", which clean_icon_path would take for an icon index,
  // while clean_registry_path keeps it whole.
  const std::string first = (games_ / "Ico").string(), sequel = first + ",2";
  for (const auto& folder : {first, sequel}) {
    fs::create_directories(folder);
    test::write_file(fs::path(folder) / "game.exe", "x");
    test::write_file(fs::path(folder) / "uninstall.exe", "x");
  }
  // The expandable values below refer to this variable. It is cleared at the end so that later
  // tests do not see it.
  test::set_env("QV_TEST_GAMES", games_.string());
  // This value has no terminator. registry_text reads such strings all the same.
  const RegistryValue expand_sequel{reg_type::expand_sz, *utf16le_from_utf8("%QV_TEST_GAMES%/Ico,2")};
  const RegistryValue expand_uninstaller{reg_type::expand_sz,
                                         *utf16le_from_utf8("\"%QV_TEST_GAMES%/Ico,2/uninstall.exe\" /S")};
  struct Case {
    const char* name;
    std::optional<RegistryValue> icon, location, uninstaller;
    std::optional<std::string> exe, dir, uninstaller_path;
  } cases[] = {
      {"a folder ending in a number", std::nullopt, sz(sequel), sz(sequel + "/uninstall.exe"), sequel + "/game.exe",
       sequel, sequel + "/uninstall.exe"},
      {"an uninstaller in it, unquoted", std::nullopt, sz(sequel), sz(sequel), sequel + "/game.exe", sequel, sequel},
      {"the icon is the uninstaller", sz("\"" + sequel + "/uninstall.exe\",0"), sz(sequel),
       sz("\"" + sequel + "/uninstall.exe\" /S"), sequel + "/game.exe", sequel, sequel + "/uninstall.exe"},
      {"the icon is the uninstaller in another spelling", sz(sequel + "//UNINSTALL.exe,0"), sz(sequel),
       sz("\"" + sequel + "/./uninstall.exe\""), sequel + "/game.exe", sequel, sequel + "/./uninstall.exe"},
      {"the icon is the uninstaller, no location", sz(sequel + "/uninstall.exe"), std::nullopt,
       sz(sequel + "/uninstall.exe"), std::nullopt, std::nullopt, sequel + "/uninstall.exe"},
      {"an icon beside the uninstaller is the game", sz(sequel + "/game.exe,0"), sz(first),
       sz(sequel + "/uninstall.exe"), sequel + "/game.exe", first, sequel + "/uninstall.exe"},
      {"expandable strings", expand_uninstaller, expand_sequel, expand_uninstaller, sequel + "/game.exe", sequel,
       sequel + "/uninstall.exe"},
  };
  // Every case is run once in the user hive and once in the machine hive.
  for (const auto hive : {Hive::current_user, Hive::local_machine}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (hive == Hive::current_user ? " (user)" : " (machine)"));
      (void)platform::delete_key(Hive::current_user, UNINSTALL_KEY + "Ico 2");
      (void)platform::delete_key(Hive::local_machine, UNINSTALL_KEY + "Ico 2");
      // Created explicitly so that the key exists in exactly this hive before its values are
      // written.
      ASSERT_TRUE(platform::create_key(hive, UNINSTALL_KEY + "Ico 2"));
      if (c.icon) set(hive, "Ico 2", "DisplayIcon", *c.icon);
      if (c.location) set(hive, "Ico 2", "InstallLocation", *c.location);
      if (c.uninstaller) set(hive, "Ico 2", "UninstallString", *c.uninstaller);
      // game.exe is resolved against the install location, and the display icon is used only when
      // it is not the uninstaller.
      const LocalGame game = local_game_info("Ico 2", "game.exe");
      EXPECT_EQ(game.exe, c.exe);
      EXPECT_EQ(game.dir, c.dir);
      EXPECT_EQ(game.uninstaller, c.uninstaller_path);
    }
  }
  test::set_env("QV_TEST_GAMES", std::nullopt);
}

// A real program (a copy of sleep) running under a path of our own.
class RunningCopy {
 public:
  // Copies sleep to the given path and starts it from there, so the process's executable file is
  // that path. The argument of 60 seconds keeps it alive for the whole test.
  explicit RunningCopy(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
    std::string program = path.string(), seconds = "60";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    // EXPECT rather than ASSERT, so a failed spawn is reported without leaving the constructor
    // early.
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ), 0);
  }
  ~RunningCopy() {
    // SIGKILL ends the process at once, and waitpid reaps it so it no longer appears in the
    // process table for later tests.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Copying is deleted so that only one object kills and reaps the process.
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;
  // Widened to the element type that find_game_pids returns, so it can be compared with its
  // vector.
  std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

 private:
  pid_t pid_ = 0;
};

TEST_F(LocalState, ProcessesMatchByTheirFileInAnyLetterCaseAndNoOtherFile) {
  // The folder name holds a non-ASCII capital letter, so matching in any letter case is checked
  // beyond ASCII.
  const fs::path exe = games_ / "Ärger Spiel" / "Game.exe";
  RunningCopy game(exe);
  // A link to the folder gives a second path to the same running file.
  fs::create_symlink(exe.parent_path(), games_ / "link");
  fs::create_directories(games_ / "Copy");
  // A byte-identical program at another path, from which no process runs.
  fs::copy_file(exe, games_ / "Copy" / "Game.exe");
  const std::string upper = (games_ / "ÄRGER SPIEL" / "GAME.EXE").string();
  const std::string lower = (games_ / "ärger spiel" / "game.exe").string();
  // The copy shows under its own path once it has run exec.
  for (int i = 0; i < 200 && find_game_pids(exe.string(), 0).empty(); ++i) usleep(10000);

  const std::vector<std::uint32_t> just_it{game.pid()};
  EXPECT_EQ(find_game_pids(exe.string(), 0), just_it);
  EXPECT_EQ(find_game_pids(upper, 0), just_it);
  EXPECT_EQ(find_game_pids(lower, 0), just_it);
  // Other spellings of the same file, as a registry entry may hold them.
  EXPECT_EQ(find_game_pids((games_ / "link" / "Game.exe").string(), 0), just_it);
  EXPECT_EQ(find_game_pids((games_ / "Ärger Spiel" / "." / "Game.exe").string(), 0), just_it);
  // A copy elsewhere, a name with a trailing blank and a bare file name all match nothing.
  for (const std::string& other : std::vector<std::string>{(games_ / "Copy" / "Game.exe").string(),
                                  (games_ / "Ärger Spiel" / "Game.exe ").string(), std::string("Game.exe")}) {
    SCOPED_TRACE(other);
    EXPECT_TRUE(find_game_pids(other, 0).empty());
  }
}

TEST_F(LocalState, ALookupReusesAListYoungerThanItsMaximumAge) {
  // The second argument is a maximum age. The first call with 0 refreshes the table, and the calls
  // with 1 and 5 reuse that new list. The next 0 forces exactly one more refresh.
  find_game_pids("/nothing", 0);
  const auto before = process_table_refreshes();
  find_game_pids("/nothing", 1);
  find_game_pids("/nothing", 5);
  EXPECT_EQ(process_table_refreshes(), before);
  find_game_pids("/nothing", 0);
  EXPECT_EQ(process_table_refreshes(), before + 1);
}

}  // namespace
}  // namespace qv
