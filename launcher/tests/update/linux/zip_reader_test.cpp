/*
 * Tests zip_entries and zip_entry_content on archives built by the system zip tool. Entries must
 * come back in order whether stored or deflated. Damaged archives, and entries with one altered
 * field, must fail with fixed messages. Under an address-space cap in a child process, the reader
 * must allocate by its real output, not by the size an entry announces.
 */
#include "update/zip_reader.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/test_env.h"

// Sanitizers reserve far more address space than a cap on it leaves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QV_SANITIZED 1
#endif
#endif

namespace qv::update {

namespace {

// An archive made by the zip tool from files named as given; `options` are
// its own ("-0" stores, "-9" deflates).
std::string make_zip(const test::TestEnv& env, const std::vector<std::pair<std::string, std::string>>& files,
                     const std::string& options) {
  const auto dir = env.root() / "zip-src";
  std::filesystem::remove_all(dir);
  std::string names;
  for (const auto& [name, content] : files) {
    test::write_file(dir / name, content);
    names += " '" + name + "'";
  }
  const auto out = env.root() / "out.zip";
  // zip adds to an existing archive, so the previous one is removed first.
  std::filesystem::remove(out);
  // -q quiets zip and -X leaves out extra file attributes. Names are single-quoted for the shell,
  // and paths in the archive are relative because the command runs inside dir.
  const std::string command = "cd '" + dir.string() + "' && zip -q -X " + options + " '" + out.string() + "'" + names;
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
  return test::read_file(out);
}

// A failed entry gives "<failed>" in its place, so the comparison still shows which entry went
// wrong.
std::vector<std::string> contents(std::string_view archive) {
  std::vector<std::string> out;
  const auto entries = zip_entries(archive);
  EXPECT_TRUE(entries.ok()) << entries.failure().message;
  if (!entries) return out;
  for (const auto& e : *entries) {
    const auto c = zip_entry_content(archive, e);
    EXPECT_TRUE(c.ok()) << c.failure().message;
    out.push_back(c ? *c : "<failed>");
  }
  return out;
}

}  // namespace

TEST(ZipReader, ReadsStoredAndDeflatedEntriesInOrder) {
  test::TestEnv env;
  const std::string big(100000, 'x');
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", "first"}, {"sub/setup.sh", "#!/bin/sh\necho hi\n"}, {"big.bin", big}};
  // Each archive is made twice, once stored and once deflated. The 100000 repeated bytes of
  // big.bin make the deflated entry far smaller than its content.
  for (const char* options : {"-0", "-9"}) {
    SCOPED_TRACE(options);
    const std::string archive = make_zip(env, files, options);
    EXPECT_EQ(contents(archive), (std::vector<std::string>{"first", "#!/bin/sh\necho hi\n", big}));
  }
}

TEST(ZipReader, RefusesDamagedArchives) {
  test::TestEnv env;
  const std::string good = make_zip(env, {{"setup.sh", std::string(5000, 'y')}}, "-9");
  const auto damaged = "the update archive is damaged";
  const auto entries = zip_entries(good);
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 1u);
  const ZipEntry entry = (*entries)[0];

  EXPECT_EQ(zip_entries("").failure().message, damaged);
  EXPECT_EQ(zip_entries(good.substr(0, good.size() - 1)).failure().message, damaged);
  EXPECT_EQ(zip_entries(std::string(100, '\0')).failure().message, damaged);

  // Each case changes one field of the single good entry. With method 0 the deflated data is taken
  // as stored, yet it is far shorter than the 5000 bytes the entry announces.
  const struct {
    const char* name;
    ZipEntry entry;
  } bad_entries[] = {
      {"size larger than the data", [&] { auto e = entry; e.size += 1; return e; }()},
      {"size smaller than the data", [&] { auto e = entry; e.size -= 1; return e; }()},
      {"wrong crc", [&] { auto e = entry; e.crc32 ^= 1; return e; }()},
      {"data beyond the end", [&] { auto e = entry; e.compressed_size = 0x7fffffff; return e; }()},
      {"local header elsewhere", [&] { auto e = entry; e.local_header_offset = 7; return e; }()},
      {"stored with wrong size", [&] { auto e = entry; e.method = 0; return e; }()},
  };
  for (const auto& c : bad_entries) {
    SCOPED_TRACE(c.name);
    const auto r = zip_entry_content(good, c.entry);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure().message, damaged);
  }

  // A local header is 30 bytes, plus the 8-byte name setup.sh, so with no extra field the data
  // starts at 38. Here only a failure is required, whatever its message.
  std::string flipped = good;
  flipped[40] = static_cast<char>(flipped[40] ^ 0x55);  // inside the deflate stream
  const auto r = zip_entry_content(flipped, entry);
  EXPECT_FALSE(r.ok());

  auto encrypted = entry;
  // Flag bit 0 marks encryption in zip. Both this and method 12 fail as unsupported rather than as
  // damaged.
  encrypted.flags |= 1;
  EXPECT_EQ(zip_entry_content(good, encrypted).failure().message,
            "the update archive uses zip features that are not supported");
  auto bzip2 = entry;
  bzip2.method = 12;
  EXPECT_EQ(zip_entry_content(good, bzip2).failure().message,
            "the update archive uses zip features that are not supported");
}

namespace {

// Caps the address space of this process at 256 MiB above what it uses now,
// then reads `real` announced as each size: the number of wrong outcomes.
int read_lying_entries_under_a_cap(const std::string& archive, const ZipEntry& real) {
  // The first number in statm is the process's total size in pages, counted here as 4096 bytes
  // each.
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  const rlim_t cap = pages * 4096 + (rlim_t{256} << 20);
  const rlimit limit{cap, cap};
  // Returning 100 gives a nonzero exit code, so the test fails when the cap cannot be set.
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 100;
  // The first case passes the size limit and fails only because the output does not match it.
  // 0xFFFFFFFE is refused as over the limit. The real size must read whole.
  const struct {
    std::uint32_t announced;
    const char* want;  // nullptr: read whole
  } cases[] = {
      {MAX_ENTRY_SIZE, "the update archive is damaged"},
      {0xFFFFFFFE, "the update archive holds an entry too large to unpack"},
      {real.size, nullptr},
  };
  int wrong = 0;
  for (const auto& c : cases) {
    ZipEntry lying = real;
    lying.size = c.announced;
    const auto r = zip_entry_content(archive, lying);
    // A case is right when it fails with its message, or, when no message is wanted, when it reads
    // exactly real.size bytes.
    const bool right = c.want ? !r && r.failure().message == c.want : r && r->size() == real.size;
    if (!right) std::fprintf(stderr, "announced %u: %s\n", c.announced, r ? "read" : r.failure().message.c_str());
    wrong += right ? 0 : 1;
  }
  return wrong;
}

}  // namespace

TEST(ZipReader, MemoryFollowsTheRealOutputNotTheAnnouncedSize) {
#ifdef QV_SANITIZED
  GTEST_SKIP() << "runs without sanitizers only";
#endif
  test::TestEnv env;
  const std::string archive = make_zip(env, {{"setup.sh", std::string(5000, 'y')}}, "-9");
  const auto entries = zip_entries(archive);
  ASSERT_TRUE(entries.ok());
  // In a fresh process, so the cap ends nothing else; setting aside what an
  // entry announces would not fit under it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // _Exit ends the child at once with the count of wrong cases as its status, so the check passes
  // only when that count is 0.
  EXPECT_EXIT(std::_Exit(read_lying_entries_under_a_cap(archive, (*entries)[0])), ::testing::ExitedWithCode(0), "");
}

}  // namespace qv::update
