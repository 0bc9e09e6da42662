/*
 * Checks how the signed-in session is kept on disk. A session is signed as lower-case hex SHA-256
 * of key, "|" and session, then written as compact JSON. That text is sealed for the current user
 * by platform data protection before it reaches the file. Each SessionFileTest runs in a fresh
 * TestEnv, so store, load and the two clear calls act on a file under that environment's data
 * folder. Other tests cover the parse rules, the cleanup of leftover temporaries, read-only and
 * undeletable files, and a missing data folder.
 */
#include "api/saved_session.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data_protection.h"
#include "support/test_env.h"

namespace qv {
namespace {

constexpr std::string_view SIGNING_KEY = "QVGM-SESSION-SIGNING-KEY1";
// SHA-256 of "QVGM-SESSION-SIGNING-KEY1|abc", made with another tool.
constexpr std::string_view SIG_OF_ABC = "f3b1b0911ae5d399d9f01574bbee4571f73dde22170e9df72c47c6cb26ecd709";

// Upper-cases ASCII letters only; the unsigned char cast keeps bytes above 0x7F from reaching
// std::toupper as negative values.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Only the exact lower-case digest is valid: the same digest in upper case, one character short,
// or made with another key is refused. A non-ASCII session is hashed over its UTF-8 bytes.
TEST(SessionSignature, IsLowerHexSha256OfKeyBarAndSession) {
  EXPECT_EQ(sign_session(SIGNING_KEY, "abc"), SIG_OF_ABC);
  EXPECT_EQ(sign_session("KEYKEYKEYKEYKEYKEYKEYKEY1", "เซสชัน"),
            "3b78438de08baeba8cc1faf160e99c388b2bd9eee168bce22f1bcd09ff315c85");
  EXPECT_TRUE(has_valid_signature(SIGNING_KEY, {"abc", std::string(SIG_OF_ABC)}));
  EXPECT_FALSE(has_valid_signature(SIGNING_KEY, {"abc", upper(std::string(SIG_OF_ABC))}));
  EXPECT_FALSE(has_valid_signature(SIGNING_KEY, {"abc", std::string(SIG_OF_ABC.substr(1))}));
  EXPECT_FALSE(has_valid_signature("OTHER-SESSION-SIGNING-KEY", {"abc", std::string(SIG_OF_ABC)}));
}

TEST(SessionText, CompactSessionFirstNonAsciiUnescaped) {
  // The 90 bytes add up as 17 for {"session":"abc", plus 5 for "sig", 1 for the colon, 66 for the
  // quoted 64-digit digest, and 1 for }.
  const std::string text = saved_session_text(SIGNING_KEY, "abc");
  EXPECT_EQ(text, std::string(R"({"session":"abc","sig":")") + std::string(SIG_OF_ABC) + "\"}");
  EXPECT_EQ(text.size(), 90u);
  // Quote, backslash and line feed are escaped while Thai letters are written raw.
  EXPECT_TRUE(saved_session_text(SIGNING_KEY, "ไทย\"\\\n").starts_with(R"({"session":"ไทย\"\\\n","sig":")"));
}

// Readable text is either an object with text members session and sig, in any order, with white
// space and extra members allowed, or an array of exactly two texts. A repeated member, bytes
// after the value, a second value, a non-text session, a missing sig, a bare text and empty input
// are all refused.
TEST(SessionText, ReadsWhatTheRulesAccept) {
  const std::string sig(SIG_OF_ABC);
  const struct {
    const char* name;
    std::string text;
    bool readable;
  } cases[] = {
      {"as written", saved_session_text(SIGNING_KEY, "abc"), true},
      {"white space", " \n{ \"session\" : \"abc\" ,\t\"sig\":\"" + sig + "\" }\r\n", true},
      {"either order", R"({"sig":")" + sig + R"(","session":"abc"})", true},
      {"extra member", R"({"v":2,"session":"abc","sig":")" + sig + R"("})", true},
      {"array of two", R"(["abc",")" + sig + R"("])", true},
      {"array of three", R"(["abc",")" + sig + R"(","x"])", false},
      {"array of one", R"(["abc"])", false},
      {"session a number", R"({"session":5,"sig":")" + sig + R"("})", false},
      {"no sig", R"({"session":"abc"})", false},
      {"a member twice", R"({"session":"abc","session":"abc","sig":")" + sig + R"("})", false},
      {"after the value", saved_session_text(SIGNING_KEY, "abc") + "x", false},
      {"two values", saved_session_text(SIGNING_KEY, "abc") + saved_session_text(SIGNING_KEY, "abc"), false},
      {"a text", R"("abc")", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto saved = parse_saved_session(c.text);
    // ASSERT ends the whole test at the first mismatch, so saved is never dereferenced when it is
    // empty.
    ASSERT_EQ(saved.has_value(), c.readable);
    if (saved) {
      EXPECT_EQ(saved->session, "abc");
      EXPECT_EQ(saved->sig, sig);
    }
  }
}

// The constructor body runs after env_ is built, so every test sees the test environment and a
// settings object that carries the signing key.
class SessionFileTest : public ::testing::Test {
 protected:
  SessionFileTest() { settings_.session_signing_key = SIGNING_KEY; }

  // Dereferences the path, so it may only be called while a data folder can be found.
  std::filesystem::path file() const { return *session_file_path(); }

  // A file as another program (or an earlier run) left it: the clear text
  // sealed for this user.
  void write_sealed(const std::string& clear_text) {
    // Seals the given text the same way store_session would, so load has to unseal and then parse
    // it. Any content can be tried this way.
    test::write_file(file(), *platform::protect_for_user(clear_text));
  }

  test::TestEnv env_;
  Settings settings_;
};

TEST_F(SessionFileTest, LivesInTheApplicationDataFolder) {
  EXPECT_EQ(file(), env_.root() / "data" / "com.vardel.qvgame" / "qv_session.json");
}

// A round trip with a non-ASCII session. The file then holds neither the session nor its signature
// in readable form, and outside Windows its mode is exactly 0600.
TEST_F(SessionFileTest, StoredSessionReadsBackAndIsNeverInTheClear) {
  EXPECT_EQ(load_saved_session(settings_), std::nullopt);
  store_session(settings_, "secret-session-ไทย");
  EXPECT_EQ(load_saved_session(settings_), "secret-session-ไทย");
  const std::string bytes = test::read_file(file());
  EXPECT_EQ(bytes.find("secret-session"), std::string::npos);
  EXPECT_EQ(bytes.find(sign_session(SIGNING_KEY, "secret-session-ไทย")), std::string::npos);
#ifndef _WIN32  // Windows keeps who may read it in the file's access list, not in mode bits
  // Masking with perms::all drops set-id and sticky bits, so only the nine rwx bits are compared.
  EXPECT_EQ(std::filesystem::status(file()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
  store_session(settings_, "second");
  EXPECT_EQ(load_saved_session(settings_), "second");
  // Nothing is left beside it by the replacing write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1);
}

// Only a signature that does not match deletes the file, and an upper-case digest counts as not
// matching. Shape faults (a number session, cut-off JSON, a NUL with bytes after the value,
// invalid UTF-8) yield no session but leave the file. The final array form proves the two-text
// shape loads from disk too.
TEST_F(SessionFileTest, WrongSignatureDeletesTheFileOtherFaultsKeepIt) {
  const struct {
    const char* name;
    std::string clear_text;
    bool deleted;
  } cases[] = {
      {"upper-case digest", R"({"session":"abc","sig":")" + upper(std::string(SIG_OF_ABC)) + R"("})", true},
      {"another key's digest", saved_session_text("OTHER-SESSION-SIGNING-KEY", "abc"), true},
      {"session a number", R"({"session":5,"sig":")" + std::string(SIG_OF_ABC) + R"("})", false},
      {"not JSON", "{\"session\":", false},
      {"a NUL and more after the value", saved_session_text(SIGNING_KEY, "abc") + std::string("\0\"", 2), false},
      {"not UTF-8", "{\"session\":\"\xff\",\"sig\":\"x\"}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_sealed(c.clear_text);
    EXPECT_EQ(load_saved_session(settings_), std::nullopt);
    EXPECT_EQ(std::filesystem::exists(file()), !c.deleted);
  }
  write_sealed(R"(["abc",")" + std::string(SIG_OF_ABC) + R"("])");
  EXPECT_EQ(load_saved_session(settings_), "abc");
}

// Content that cannot be unsealed gives no session and the file stays, whether it is damaged,
// torn, never sealed or empty.
TEST_F(SessionFileTest, FileThatCannotBeOpenedStays) {
  store_session(settings_, "abc");
  std::string bytes = test::read_file(file());
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"one byte changed", [&] {
         std::string b = bytes;
         // Flips the lowest bit of the middle byte, a one-bit change inside the sealed data.
         b[b.size() / 2] ^= 0x01;
         return b;
       }()},
      {"torn", bytes.substr(0, bytes.size() - 3)},
      {"clear text", saved_session_text(SIGNING_KEY, "abc")},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(file(), c.content);
    EXPECT_EQ(load_saved_session(settings_), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(file()));
  }
}

// Asked on the main thread: something that is no file in the file's place
// (on Linux a FIFO, which a plain open waits on for ever) reads as no session
// at once, and stays.
TEST_F(SessionFileTest, NoFileInItsPlaceReadsAsNoSession) {
  std::filesystem::create_directories(file().parent_path());
  // A directory where the file belongs must not be removed or replaced by the load.
  std::filesystem::create_directory(file());
  EXPECT_EQ(load_saved_session(settings_), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(file()));
#ifndef _WIN32
  std::filesystem::remove(file());
  // A FIFO made with mode 0600 would block a plain open until a writer came. The load has to
  // return at once anyway.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_EQ(load_saved_session(settings_), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_fifo(file()));
#endif
}

// The holding clear deletes the file only if the stored session is one of those listed: "old" is
// not in {"other"}, so it stays. A later clear with no file present still reports success.
TEST_F(SessionFileTest, ClearingForARejectedSessionSparesANewerOne) {
  store_session(settings_, "old");
  clear_saved_session_holding(settings_, {"other"});
  EXPECT_EQ(load_saved_session(settings_), "old");
  clear_saved_session_holding(settings_, {"other", "old"});
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_TRUE(clear_saved_session().ok()) << "nothing there: no failure";
  store_session(settings_, "x");
  EXPECT_TRUE(clear_saved_session().ok());
  EXPECT_FALSE(std::filesystem::exists(file()));
}

// A stale temporary is a file named as a dot, the file name, a dot, exactly 16 lower-case hex
// digits and ".tmp". Each look-alike breaks one part of that, and a folder with such a name is
// left too. Start-up keeps the session, while sign-out removes it along with the temporaries.
TEST_F(SessionFileTest, StartAndSignOutRemoveOnlyTheTemporariesOfKilledWrites) {
  namespace fs = std::filesystem;
  const std::vector<std::string> stale = {".qv_session.json.0123456789abcdef.tmp",
                                          ".qv_session.json.fedcba9876543210.tmp"};
  const std::vector<std::string> look_alikes = {
      // The writer's digits and ending are lower case; these differ from the
      // stale names above in more than case, as Windows names would collide.
      ".qv_session.json.00000000DEADBEEF.tmp",
      ".qv_session.json.0123456789abcde.tmp",   ".qv_session.json.0123456789abcdef0.tmp",
      ".qv_session.json.0123456789abcdeg.tmp",  ".qv_session.json.0123456789abcdef.tmp.bak",
      "qv_session.json.0123456789abcdef.tmp",   ".qv_session.json.2222222222222222.TMP",
      ".other.json.0123456789abcdef.tmp",       ".qv_session.json.ไทยไทยไทยไท.tmp",
      "เซสชัน.json",
  };
  const struct {
    const char* name;
    void (*run)();
    bool session_stays;
  } ways[] = {
      {"start-up", remove_stale_session_temporaries, true},
      {"sign-out", [] { EXPECT_TRUE(clear_saved_session().ok()); }, false},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    store_session(settings_, "kept");
    const fs::path folder = file().parent_path();
    // From UTF-8, as a Windows path must be made.
    const auto at = [&](const std::string& name) { return folder / fs::path(std::u8string(name.begin(), name.end())); };
    for (const auto& name : stale) test::write_file(at(name), "sealed");
    for (const auto& name : look_alikes) test::write_file(at(name), "other");
    // A folder under the pattern's name was made by no writer.
    const fs::path odd_folder = folder / ".qv_session.json.aaaaaaaaaaaaaaaa.tmp";
    fs::create_directories(odd_folder / "inside");
    way.run();
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(at(name))) << name;
    for (const auto& name : look_alikes) EXPECT_TRUE(fs::exists(at(name))) << name;
    EXPECT_TRUE(fs::exists(odd_folder / "inside"));
    EXPECT_EQ(load_saved_session(settings_), way.session_stays ? std::optional<std::string>("kept") : std::nullopt);
    // Clears the folder so the second way starts from the same state.
    fs::remove_all(folder);
  }
}

// A backup tool, a sync client or the player may mark the file read-only
// (on Linux: no write permission, which does not keep a file from going).
void make_read_only(const std::filesystem::path& path) {
  // Replacing all bits with owner_read also sets the read-only attribute on Windows, which is
  // asserted next.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read, std::filesystem::perm_options::replace);
#ifdef _WIN32
  ASSERT_NE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
#endif
}

// A new session replaces the read-only file, and sign-out and the rejected-session clear delete
// it. Loading a file whose signature is wrong deletes it even while it is read-only.
TEST_F(SessionFileTest, AReadOnlyFileIsReplacedAndDeletedByEveryWayThatDeletesIt) {
  const struct {
    const char* name;
    void (*run)(const Settings&);
    std::optional<std::string> left;
  } ways[] = {
      {"a new session", [](const Settings& s) { store_session(s, "new"); }, "new"},
      {"sign-out", [](const Settings&) { EXPECT_TRUE(clear_saved_session().ok()); }, std::nullopt},
      {"rejected", [](const Settings& s) { clear_saved_session_holding(s, {"old"}); }, std::nullopt},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    store_session(settings_, "old");
    make_read_only(file());
    way.run(settings_);
    EXPECT_EQ(load_saved_session(settings_), way.left);
    EXPECT_EQ(std::filesystem::exists(file()), way.left.has_value());
  }
  write_sealed(saved_session_text("OTHER-SESSION-SIGNING-KEY", "abc"));
  make_read_only(file());
  EXPECT_EQ(load_saved_session(settings_), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file())) << "a wrong signature";
}

// Keeps a file from being deleted while it lives, as a user's own tools can:
// on Windows a handle open without sharing deletion (a sync client reading
// it); on Linux the immutable flag (root) or a folder without write
// permission (anyone else).
class Undeletable {
 public:
  // held_ records whether the file was really made undeletable. The test skips itself when it was
  // not, rather than failing.
  explicit Undeletable(const std::filesystem::path& path) : path_(path) {
#ifdef _WIN32
    // Sharing read but not delete makes deletion fail while the handle is open.
    handle_ = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    held_ = handle_ != INVALID_HANDLE_VALUE;
#else
    // Opened in both branches: root needs the descriptor for the flag ioctls, and it is closed in
    // the destructor.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (::geteuid() == 0) {
      held_ = set_immutable(true);
    } else {
      std::error_code ec;
      // Leaving the folder r-x blocks removing entries in it, since deleting a file needs write
      // permission on its folder.
      std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
                                   std::filesystem::perm_options::replace, ec);
      held_ = !ec;
    }
#endif
  }
  // Undoes the hold so the fixture can clean up. The folder goes back to owner_all rather than to
  // its earlier mode.
  ~Undeletable() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
#else
    if (::geteuid() == 0) {
      (void)set_immutable(false);
    } else {
      std::error_code ignored;
      std::filesystem::permissions(path_.parent_path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ignored);
    }
    if (fd_ >= 0) ::close(fd_);
#endif
  }
  Undeletable(const Undeletable&) = delete;
  Undeletable& operator=(const Undeletable&) = delete;
  bool held() const { return held_; }

 private:
#ifndef _WIN32
  // Reads the flags first and changes only the immutable bit, so other flags on the file are kept.
  bool set_immutable(bool on) const {
    int flags = 0;
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    return ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
#endif
  std::filesystem::path path_;
  bool held_ = false;
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
};

// While the file is held, sign-out reports a failure carrying a non-empty message and leaves the
// session loadable. Once the hold ends, the same call succeeds and the file is gone.
TEST_F(SessionFileTest, ASignOutWhoseFileCannotGoSaysSoAndKeepsIt) {
  store_session(settings_, "kept");
  {
    Undeletable hold(file());
    if (!hold.held()) GTEST_SKIP() << "this file system lets no test keep a file from being deleted";
    const Result<Unit> cleared = clear_saved_session();
    ASSERT_FALSE(cleared.ok());
    EXPECT_FALSE(cleared.failure().message.empty()) << "the system's text";
    EXPECT_EQ(load_saved_session(settings_), "kept");
  }
  EXPECT_TRUE(clear_saved_session().ok());
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SessionFileTest, NoDataFolderMeansNoSessionAndNoWrite) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows always has a roaming application data folder";
#endif
  // With neither variable set no data folder can be found, so there is no path. Storing then
  // writes nothing and loading finds nothing.
  test::set_env("XDG_DATA_HOME", std::nullopt);
  test::set_env("HOME", std::nullopt);
  EXPECT_EQ(session_file_path(), std::nullopt);
  store_session(settings_, "abc");
  EXPECT_EQ(load_saved_session(settings_), std::nullopt);
}

}  // namespace
}  // namespace qv
