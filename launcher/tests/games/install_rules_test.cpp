/*
 * Checks how an installer file name is made from a game id and version, when download progress is
 * due, the field order of progress events, and the registry that admits one install per id and
 * keeps installer names distinct.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "games/install_progress.h"
#include "games/installer_file.h"
#include "games/installs_in_progress.h"

namespace qv {

// In the id, anything but ASCII letters, digits, "-" and "_" becomes one "_", whatever its byte
// length. In the version, refused and control characters become "_", so no separator survives.
TEST(GameInstallerFileName, IdAndVersionAreMadeSafe) {
  const struct {
    const char* id;
    const char* version;
    const char* want;
  } cases[] = {
      {"ab c", "2.0", "ab_c-2.0-setup.exe"},
      {"tür", "1", "t_r-1-setup.exe"},               // one "_" for a two-byte character
      {"g\xf0\x9f\x8e\xae", "1", "g_-1-setup.exe"},  // and for a four-byte one
      {"Fish-Hunt_2", "1.0.3", "Fish-Hunt_2-1.0.3-setup.exe"},
      {"x", "..\\..\\evil", "x-.._.._evil-setup.exe"},
      {"x", "1/2:3*4?5\"6<7>8|9\t\x1f", "x-1_2_3_4_5_6_7_8_9__-setup.exe"},
      {"x", "", "x--setup.exe"},
      {"../x", "1", "___x-1-setup.exe"},
      {"x", "1\x7f" "2\xc2\x80" "3\xc2\x9f", "x-1_2_3_-setup.exe"},  // the same refused characters as a picture's name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(game_installer_file_name(c.id, c.version), c.want);
  }
}

// With "-setup.exe" taking 10 units and MOST_INSTALLER_NUMBER_UNITS kept free, the 255 limit
// leaves 234 for "<id>-<version>", which is "x-" plus 232 digits. On Linux a Thai digit takes 3
// bytes, so (234 - 2) / 3 gives 77 whole letters.
TEST(GameInstallerFileName, FitsEachSystemsLimitWithRoomForTheNumberOfASharedName) {
  std::string thai100;
  for (int i = 0; i < 100; ++i) thai100 += "๑";
  std::string thai77;
  for (int i = 0; i < 77; ++i) thai77 += "๑";
  const struct {
    const char* system;
    NameLimit limit;
    std::string id, version, want;
  } cases[] = {
      // 255 less "-setup.exe" and the longest "-<n>" leaves 234 for "<id>-<version>".
      {"Linux", LINUX_NAME_LIMIT, "x", std::string(300, '1'), "x-" + std::string(232, '1') + "-setup.exe"},
      {"Windows", WINDOWS_NAME_LIMIT, "x", std::string(300, '1'), "x-" + std::string(232, '1') + "-setup.exe"},
      {"Linux", LINUX_NAME_LIMIT, std::string(300, 'g'), "1", std::string(234, 'g') + "-setup.exe"},
      {"Linux", LINUX_NAME_LIMIT, "x", thai100, "x-" + thai77 + "-setup.exe"},  // bytes, whole letters
      {"Windows", WINDOWS_NAME_LIMIT, "x", thai100, "x-" + thai100 + "-setup.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.system) + ": " + c.id + " " + c.version);
    const std::string name = game_installer_file_name(c.id, c.version, c.limit);
    EXPECT_EQ(name, c.want);
    EXPECT_LE(name_length(name, c.limit.measure) + MOST_INSTALLER_NUMBER_UNITS, c.limit.most);
  }
}

// A report is due only when more than 524288 bytes have come since the last due report and more
// than 120 ms have passed, and the clock is read only after the byte test holds. In the last step
// only 10 bytes are new since the "121 ms" report, so the clock is not read.
TEST(DownloadThrottle, MoreThan512KiBAndMoreThan120Ms) {
  using namespace std::chrono;
  steady_clock::time_point now{};
  int clock_reads = 0;
  DownloadThrottle throttle([&] {
    ++clock_reads;
    return now;
  });
  const struct {
    const char* name;
    milliseconds advance;
    std::uint64_t received;
    bool due;
  } steps[] = {
      {"exactly 512 KiB, long after", 500ms, 524288, false},
      {"one byte more", 0ms, 524289, true},
      {"enough bytes, exactly 120 ms", 120ms, 524289 + 524289, false},
      {"121 ms", 1ms, 524289 + 524289, true},
      {"many bytes, no time", 0ms, 50 * 524288, false},
      {"few bytes, much time", 10s, 1048578 + 10, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    now += s.advance;
    EXPECT_EQ(throttle.is_due(s.received), s.due);
  }
  // Once at construction, then only when the byte test held (four steps).
  EXPECT_EQ(clock_reads, 1 + 4);
}

// Records each emitted event as its name, a space and the payload text, and ignores the other Host
// calls.
class RecordingHost : public Host {
 public:
  void emit(std::string_view event, const ordered_json& payload) override {
    lines.push_back(std::string(event) + " " + to_text(payload));
  }
  void bring_window_forward() override {}
  void quit() override {}
  std::vector<std::string> lines;
};

TEST(EmitProgress, PayloadInFieldOrder) {
  RecordingHost host;
  emit_progress(host, "ab c", InstallPhase::download, 18446744073709551615ull, 3);
  emit_progress(host, "g", InstallPhase::verify, 0, 0);
  EXPECT_EQ(host.lines, (std::vector<std::string>{
                            R"(qv://progress {"game":"ab c","phase":"download","received":18446744073709551615,"total":3})",
                            R"(qv://progress {"game":"g","phase":"verify","received":0,"total":0})"}));
}

// admit_install gives a guard only while no guard holds the same id. Destroying the guard frees
// the id, but a moved-from guard frees nothing, and an unkept result frees its id at the end of
// its statement.
TEST(InstallsInProgress, OneInstallPerIdUntilItsGuardEnds) {
  std::optional<InstallGuard> first = admit_install("fish");
  ASSERT_TRUE(first);
  EXPECT_FALSE(admit_install("fish"));
  EXPECT_TRUE(admit_install("Fish"));  // exact comparison: another id
  EXPECT_FALSE(is_installing("Fish"));  // that guard ended with its statement
  {
    auto moved = std::move(*first);
    first.reset();  // a moved-from guard gives nothing back
    EXPECT_TRUE(is_installing("fish"));
  }
  EXPECT_FALSE(is_installing("fish"));
  EXPECT_TRUE(admit_install("fish"));
  auto empty = admit_install("");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(admit_install(""));
  empty.reset();
  EXPECT_FALSE(is_installing(""));
}

// Reserved names are shared across installs, so a taken name gets "-2", then "-3", before ".exe".
// A name is free again once its install's guard ends, even while later numbers are still held.
TEST(InstallsInProgress, InstallerNamesAreNeverShared) {
  auto a = admit_install("a b");
  auto b = admit_install("a_b");
  auto c = admit_install("a:b");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->reserve_file_name("a_b-1-setup.exe"), "a_b-1-setup.exe");
  EXPECT_EQ(b->reserve_file_name("a_b-1-setup.exe"), "a_b-1-setup-2.exe");
  EXPECT_EQ(c->reserve_file_name("a_b-1-setup.exe"), "a_b-1-setup-3.exe");
  a.reset();
  auto d = admit_install("a-b?");
  EXPECT_EQ(d->reserve_file_name("a_b-1-setup.exe"), "a_b-1-setup.exe");
}

}  // namespace qv
