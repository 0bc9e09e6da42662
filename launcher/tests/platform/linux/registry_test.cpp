/*
 * Tests the Linux registry store in two ways: directly through set_value, open_registry_key,
 * read_value, delete_key and load_hive, and through run_reg_tool, the qv-reg command line. The
 * store lives in one JSON file per hive under the folder QV_REGISTRY_DIR names. SetUp points that
 * variable into the fixture's fresh TestEnv, so each test starts with an empty store, and TearDown
 * unsets it. The tests cover exact byte round trips of any type, case-insensitive key and value
 * names, deletes that take whole subtrees, refusal to overwrite an unreadable store, removal of
 * stale writer temporaries, reg-compatible encoding of data, queries and confirmation prompts.
 */
#include "platform/linux/registry_store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/test_env.h"
#include "tools/reg_tool.h"

namespace qv::platform {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  // The overwrite flag 1 replaces any value inherited from the outer environment, so no test
  // touches a real store.
  void SetUp() override { setenv("QV_REGISTRY_DIR", (env_.root() / "registry").c_str(), 1); }
  void TearDown() override { unsetenv("QV_REGISTRY_DIR"); }

  // Runs qv-reg's command line; answers the exit status, keeps the output.
  int reg(std::vector<std::string> args, const std::string& input = "") {
    // The input string feeds the tool's yes/no prompts; out_ and err_ are replaced on every call,
    // so they hold only the last run's output.
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = run_reg_tool(args, in, out, err);
    out_ = out.str();
    err_ = err.str();
    return status;
  }

  // Folds a missing key and a missing value into the same nullopt.
  std::optional<RegistryValue> read(Hive hive, const std::string& key, const std::string& name) {
    const auto opened = open_registry_key(hive, key);
    if (!opened) return std::nullopt;
    return opened->read_value(name);
  }

  test::TestEnv env_;
  std::string out_, err_;
};

TEST_F(RegistryTest, KeepsRawBytesOfAnyTypeExactly) {
  // Each byte value 0 to 255 appears once, including NUL and bytes invalid as UTF-8 or UTF-16.
  const std::string all_bytes = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
  }();
  // Data that a text decoder would reject or reshape must come back byte for byte; the last entry
  // pairs an arbitrary type number with empty data.
  const RegistryValue values[] = {
      {reg_type::sz, std::string("A\0B", 3)},        // odd length
      {reg_type::sz, std::string("\x3D\xD8", 2)},    // an unpaired surrogate
      {reg_type::multi_sz, all_bytes},
      {reg_type::dword, std::string("\x01\x02\x03\x04", 4)},
      {0x12345678, ""},
  };
  int n = 0;
  for (const auto& v : values) {
    const std::string name = "v" + std::to_string(n++);
    ASSERT_TRUE(set_value(Hive::current_user, "Software\\Raw", name, v, Overwrite::allow));
  }
  // Resetting n rebuilds the same names v0 to v4 in the order they were written.
  n = 0;
  for (const auto& v : values) {
    const std::string name = "v" + std::to_string(n++);
    SCOPED_TRACE(name);
    EXPECT_EQ(read(Hive::current_user, "Software\\Raw", name), v);
  }
  // The same key path under local_machine finds nothing, so each hive keeps its own store.
  EXPECT_FALSE(read(Hive::local_machine, "Software\\Raw", "v0")) << "the hives are apart";
}

TEST_F(RegistryTest, KeyAndValueNamesIgnoreLetterCase) {
  // The non-ASCII capitals Ü and Ï make the lookups below test case folding beyond ASCII.
  ASSERT_TRUE(set_value(Hive::local_machine, "Software\\Ünïcode\\Demo", "DisplayVersion", {reg_type::sz, "1"},
                        Overwrite::allow));
  EXPECT_TRUE(open_registry_key(Hive::local_machine, "SOFTWARE\\ÜNÏCODE\\demo"));
  EXPECT_TRUE(open_registry_key(Hive::local_machine, "software\\ünïcode")) << "parents exist";
  EXPECT_TRUE(read(Hive::local_machine, "software\\ünïcode\\DEMO", "displayversion"));
  // A trailing separator or an empty segment makes the path invalid, not an alias of the stored
  // key.
  EXPECT_FALSE(open_registry_key(Hive::local_machine, "Software\\Ünïcode\\Demo\\"));
  EXPECT_FALSE(open_registry_key(Hive::local_machine, "Software\\\\Ünïcode"));
  EXPECT_FALSE(open_registry_key(Hive::local_machine, "Software\\Other"));

  // A second write under another spelling replaces the value, keeping its first name.
  ASSERT_TRUE(set_value(Hive::local_machine, "software\\ünïcode\\demo", "DISPLAYVERSION", {reg_type::sz, "2"},
                        Overwrite::allow));
  EXPECT_EQ(read(Hive::local_machine, "Software\\Ünïcode\\Demo", "DisplayVersion")->data, "2");
  // load_hive maps keys by their lower-case path, yet the value keeps the spelling it was first
  // written with.
  EXPECT_EQ(load_hive(Hive::local_machine).at("software\\ünïcode\\demo").values.at(0).name, "DisplayVersion");
  // Overwrite::refuse fails because the value already exists, even under a different spelling.
  EXPECT_FALSE(set_value(Hive::local_machine, "Software\\Ünïcode\\Demo", "displayversion", {reg_type::sz, "3"},
                         Overwrite::refuse));
}

TEST_F(RegistryTest, DeletingAKeyTakesEverythingBelowIt) {
  ASSERT_TRUE(set_value(Hive::current_user, "A\\B\\C", "x", {reg_type::sz, ""}, Overwrite::allow));
  ASSERT_TRUE(set_value(Hive::current_user, "A\\BB", "x", {reg_type::sz, ""}, Overwrite::allow));
  // The delete is matched case-insensitively: "a\\b" removes the key written as "A\\B" together
  // with its child C.
  ASSERT_TRUE(delete_key(Hive::current_user, "a\\b"));
  EXPECT_FALSE(open_registry_key(Hive::current_user, "A\\B\\C"));
  EXPECT_FALSE(open_registry_key(Hive::current_user, "A\\B"));
  // A delete must match whole path segments, so "A\\BB" survives the removal of "A\\B".
  EXPECT_TRUE(open_registry_key(Hive::current_user, "A\\BB")) << "a sibling with the same prefix stays";
  // Deleting a key that no longer exists fails.
  EXPECT_FALSE(delete_key(Hive::current_user, "A\\B"));
}

// Neither overwritten nor waited on: a FIFO in the store's place (which a
// plain open waits on for ever) is refused at once, like a folder or text
// that is no store.
TEST_F(RegistryTest, AStoreThatCannotBeReadIsNeverOverwritten) {
  // HKCU.json is the current_user hive's store file, the target of every case below.
  const std::filesystem::path store = env_.root() / "registry" / "HKCU.json";
  std::filesystem::create_directories(store.parent_path());
  const struct {
    const char* name;
    void (*make)(const std::filesystem::path&);
    std::filesystem::file_type type;
  } cases[] = {
      {"damaged", [](const auto& p) { test::write_file(p, "{not json"); }, std::filesystem::file_type::regular},
      {"a FIFO", [](const auto& p) { ::mkfifo(p.c_str(), 0600); }, std::filesystem::file_type::fifo},
      {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }, std::filesystem::file_type::directory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all clears whatever the previous case left, whether file, FIFO or folder.
    std::filesystem::remove_all(store);
    c.make(store);
    EXPECT_FALSE(set_value(Hive::current_user, "K", "v", {reg_type::sz, ""}, Overwrite::allow));
    EXPECT_FALSE(open_registry_key(Hive::current_user, "K"));
    // symlink_status shows the store kept its original file type, so it was neither replaced nor
    // removed; the damaged file also keeps its text.
    EXPECT_EQ(std::filesystem::symlink_status(store).type(), c.type);
    if (c.type == std::filesystem::file_type::regular) {
      EXPECT_EQ(test::read_file(store), "{not json");
    }
  }
}

TEST_F(RegistryTest, AChangeRemovesTheTemporariesOfKilledWritersOfItsHive) {
  const auto folder = env_.root() / "registry";
  // A temporary counts as stale only when it is the hive's file name, a dot and exactly six
  // letters or digits.
  const std::vector<std::string> stale = {"HKCU.json.Ab3dE9", "HKCU.json.000000", "HKCU.json.zZzZzZ"};
  // Five or seven characters, a '-', non-ASCII text, another hive's name, a leading extra
  // character or another naming scheme all keep the file.
  const std::vector<std::string> kept = {
      "HKCU.json.bak",     "HKCU.json.Ab3dE",  "HKCU.json.Ab3dE90", "HKCU.json.Ab-dE9", "HKCU.json.ไทย",
      "HKLM.json.Ab3dE9",  // the other hive's writer may be running: its lock is another
      "xHKCU.json.Ab3dE9", ".HKCU.json.0123456789abcdef.tmp",
  };
  for (const auto& name : stale) test::write_file(folder / name, "{\"keys\":[");
  for (const auto& name : kept) test::write_file(folder / name, "other");
  // Its suffix "folder" is six letters, but it is a directory, so it must survive.
  std::filesystem::create_directory(folder / "HKCU.json.folder");
  // The clean-up happens as part of a write, and the write still succeeds.
  ASSERT_TRUE(set_value(Hive::current_user, "K", "v", {reg_type::sz, ""}, Overwrite::allow));
  for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "HKCU.json.folder"));
  EXPECT_TRUE(read(Hive::current_user, "K", "v"));
}

TEST_F(RegistryTest, ToolStoresDataAsRegDoes) {
  const std::string key = "HKCU\\Software\\Demo";
  // Each case lists the switches after "add <key>" and the exact bytes expected. Strings are
  // stored as UTF-16LE plus a two-byte terminator, so "Aé" becomes 41 00 E9 00 00 00. A
  // multi-string ends each item with its own terminator and adds a final one. DWORD 258 is 0x102,
  // stored little-endian as 02 01 00 00.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    RegistryValue want;
  } cases[] = {
      {"string gets a terminator", {"/v", "s", "/d", "Aé"}, {reg_type::sz, std::string("A\0\xE9\0\0\0", 6)}},
      {"empty string", {"/v", "e", "/t", "REG_SZ"}, {reg_type::sz, std::string(2, '\0')}},
      {"expandable", {"/v", "x", "/t", "reg_expand_sz", "/d", "%A%"}, {reg_type::expand_sz, std::string("%\0A\0%\0\0\0", 8)}},
      {"multi-string", {"/v", "m", "/t", "REG_MULTI_SZ", "/d", "a\\0b"}, {reg_type::multi_sz, std::string("a\0\0\0b\0\0\0\0\0", 10)}},
      {"multi-string own separator", {"/v", "m2", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "a#b"}, {reg_type::multi_sz, std::string("a\0\0\0b\0\0\0\0\0", 10)}},
      {"decimal number", {"/v", "d", "/t", "REG_DWORD", "/d", "258"}, {reg_type::dword, std::string("\x02\x01\0\0", 4)}},
      {"hex number", {"/v", "h", "/t", "REG_DWORD", "/d", "0xFFFFFFFF"}, {reg_type::dword, std::string(4, '\xFF')}},
      {"quad", {"/v", "q", "/t", "REG_QWORD", "/d", "1"}, {reg_type::qword, std::string("\x01\0\0\0\0\0\0\0", 8)}},
      {"binary", {"/v", "b", "/t", "REG_BINARY", "/d", "00ff"}, {reg_type::binary, std::string("\0\xFF", 2)}},
      {"raw odd bytes as a string", {"/v", "r", "/t", "REG_SZ", "/raw", "410042"}, {reg_type::sz, std::string("A\0B", 3)}},
      {"raw under the default type", {"/v", "r2", "/raw", ""}, {reg_type::sz, ""}},
      {"default value", {"/ve", "/d", "z"}, {reg_type::sz, std::string("z\0\0\0", 4)}},
      {"switches in any case", {"/V", "c", "/T", "REG_DWORD", "/D", "7", "/F"}, {reg_type::dword, std::string("\x07\0\0\0", 4)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"add", key};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // /f is added to every case so no confirmation is asked and the empty input is never read.
    args.push_back("/f");
    ASSERT_EQ(reg(args), 0) << err_;
    // /ve writes the default value, whose name is empty; otherwise the name follows /v or /V.
    const std::string name = c.args[0] == "/ve" ? "" : c.args[1];
    EXPECT_EQ(read(Hive::current_user, "Software\\Demo", name), c.want);
  }
}

TEST_F(RegistryTest, ToolRefusesBadCommandLines) {
  // Each line must exit with status 2. The lines test, in turn: no key; an unknown operation; the
  // HKCR hive; an empty key segment; /v without a name; an unknown type; 4294967296, one past the
  // DWORD range; a negative DWORD; odd-length hex for /raw; /d together with /raw; and an unknown
  // switch.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"add"},
           {"copy", "HKCU\\A"},
           {"add", "HKCR\\A", "/v", "x"},
           {"add", "HKCU\\A\\\\B", "/v", "x"},
           {"add", "HKCU\\A", "/v"},
           {"add", "HKCU\\A", "/v", "x", "/t", "REG_TEXT"},
           {"add", "HKCU\\A", "/v", "x", "/t", "REG_DWORD", "/d", "4294967296"},
           {"add", "HKCU\\A", "/v", "x", "/t", "REG_DWORD", "/d", "-1"},
           {"add", "HKCU\\A", "/v", "x", "/raw", "ABC"},
           {"add", "HKCU\\A", "/v", "x", "/d", "a", "/raw", "00"},
           {"add", "HKCU\\A", "/bogus"},
       }) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(reg(args), 2);
    // A refused command line must not leave key A behind.
    EXPECT_FALSE(open_registry_key(Hive::current_user, "A"));
  }
}

TEST_F(RegistryTest, ToolQueriesAndDeletes) {
  const std::string key = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";
  ASSERT_EQ(reg({"add", key, "/v", "DisplayVersion", "/d", "1.0", "/f"}), 0);
  ASSERT_EQ(reg({"add", key, "/v", "Size", "/t", "REG_DWORD", "/d", "16", "/f"}), 0);
  ASSERT_EQ(reg({"add", key + "\\Sub", "/f"}), 0);

  ASSERT_EQ(reg({"query", "hkey_local_machine\\software\\microsoft\\windows\\currentversion\\uninstall\\demo"}), 0);
  // The query prints the full hive name on its own line and indents each value by four spaces,
  // with four spaces between fields. The DWORD 16 is printed as 0x10. Each subkey follows after a
  // blank line, printed with the stored spelling, not the lower-case spelling the query used.
  EXPECT_EQ(out_,
            "\nHKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\n"
            "    DisplayVersion    REG_SZ    1.0\n"
            "    Size    REG_DWORD    0x10\n\n"
            "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\\Sub\n");
  ASSERT_EQ(reg({"query", key, "/v", "displayversion", "/raw"}), 0);
  // /raw prints the stored bytes as hex, here "1.0" in UTF-16LE with its terminator.
  EXPECT_NE(out_.find("DisplayVersion    REG_SZ    31002E0030000000\n"), std::string::npos) << out_;
  // A missing value exits with 1 and the reg-style message goes to standard error.
  EXPECT_EQ(reg({"query", key, "/v", "Missing"}), 1);
  EXPECT_EQ(err_, "ERROR: The system was unable to find the specified registry key or value.\n");

  // Without /f the deletion is confirmed on standard input.
  EXPECT_EQ(reg({"delete", key, "/v", "Size"}, "no\n"), 1);
  // key.substr(5) drops the leading "HKLM\\", leaving the path relative to the hive.
  EXPECT_TRUE(read(Hive::local_machine, key.substr(5), "Size"));
  EXPECT_EQ(reg({"delete", key, "/v", "Size"}, "yes\n"), 0);
  EXPECT_FALSE(read(Hive::local_machine, key.substr(5), "Size"));
  // Adding over an existing value without /f also asks first; answering "n" keeps "1.0" as it was
  // stored.
  EXPECT_EQ(reg({"add", key, "/v", "DisplayVersion", "/d", "2.0"}, "n\n"), 1);
  EXPECT_EQ(read(Hive::local_machine, key.substr(5), "DisplayVersion")->data, std::string("1\0.\0" "0\0\0\0", 8));

  EXPECT_EQ(reg({"delete", key, "/f"}), 0);
  EXPECT_FALSE(open_registry_key(Hive::local_machine, key.substr(5)));
  // A second delete of the same key fails with status 1.
  EXPECT_EQ(reg({"delete", key, "/f"}), 1);
}

}  // namespace
}  // namespace qv::platform
