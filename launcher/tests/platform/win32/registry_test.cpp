#include "platform/registry.h"

#include <windows.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include <cwctype>

#include "games/uninstall_entry.h"
#include "support/test_env.h"

namespace qv::platform {
namespace {

using namespace std::string_literals;

// A key of our own under the hive, removed with everything in it afterwards.
class ScratchKey {
 public:
  ScratchKey(HKEY root, std::wstring path) : root_(root), path_(std::move(path)) {
    ::RegDeleteTreeW(root_, path_.c_str());
    EXPECT_EQ(::RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key_,
                                nullptr),
              ERROR_SUCCESS);
  }
  ~ScratchKey() {
    ::RegCloseKey(key_);
    ::RegDeleteTreeW(root_, path_.c_str());
  }
  // Through the native call: Wine's RegSetValueExW adds a terminator to
  // string data that lacks one, and the bytes must be stored as given.
  void set(const wchar_t* name, DWORD type, const std::string& bytes) {
    using SetValue = LONG(NTAPI*)(HANDLE, UNICODE_STRING*, ULONG, ULONG, void*, ULONG);
    static const auto set_value =
        reinterpret_cast<SetValue>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtSetValueKey")));
    ASSERT_NE(set_value, nullptr);
    UNICODE_STRING value_name{};
    value_name.Length = value_name.MaximumLength = static_cast<USHORT>(wcslen(name) * sizeof(wchar_t));
    value_name.Buffer = const_cast<wchar_t*>(name);
    ASSERT_EQ(set_value(key_, &value_name, 0, type, const_cast<char*>(bytes.data()), static_cast<ULONG>(bytes.size())),
              0);
  }

 private:
  HKEY root_;
  std::wstring path_;
  HKEY key_ = nullptr;
};

std::string utf16(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(RegistryTest, ValuesComeBackWithTheirTypeAndExactBytes) {
  ScratchKey scratch(HKEY_CURRENT_USER, L"Software\\QV-Test\\Values");
  const struct { const wchar_t* name; DWORD type; std::string bytes; } values[] = {
      {L"", REG_SZ, utf16(u"default\0"s)},
      {L"Terminated", REG_SZ, utf16(u"C:\\Games\\ไทย\0"s)},
      {L"Unterminated", REG_SZ, utf16(u"abc")},
      {L"OddLength", REG_SZ, utf16(u"ab") + "c"},
      {L"LoneSurrogate", REG_SZ, "\x00\xD8" "a\0"s},
      {L"Expand", REG_EXPAND_SZ, utf16(u"%TEMP%\\x\0"s)},
      {L"Multi", REG_MULTI_SZ, utf16(u"one\0two\0\0"s)},
      {L"Dword", REG_DWORD, "\x01\x02\x03\x04"s},
      {L"Qword", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
      {L"Binary", REG_BINARY, "\x00\xff\x00"s},
      {L"Empty", REG_NONE, ""},
      {L"Large", REG_BINARY, std::string(70000, '\x5a')},
  };
  for (const auto& v : values) scratch.set(v.name, v.type, v.bytes);

  // Key names in another letter case name the same key.
  const auto key = open_registry_key(Hive::current_user, "SOFTWARE\\qv-test\\VALUES");
  ASSERT_TRUE(key);
  for (const auto& v : values) {
    SCOPED_TRACE(std::to_string(v.bytes.size()) + " bytes of type " + std::to_string(v.type));
    // Value names too are compared without regard to letter case.
    std::string lower;
    for (const wchar_t* c = v.name; *c != 0; ++c) lower.push_back(static_cast<char>(towlower(*c)));
    const auto got = key->read_value(lower);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type, v.type);
    EXPECT_EQ(got->data, v.bytes);
  }
  EXPECT_FALSE(key->read_value("Missing"));
  EXPECT_FALSE(key->read_value("bad\xff name"));
  EXPECT_FALSE(open_registry_key(Hive::current_user, "Software\\QV-Test\\Missing"));
  EXPECT_FALSE(open_registry_key(Hive::current_user, "Software\\QV-Test\\Values\\\xff"));
}

// The decoding above the platform reads what this layer gives, from both
// hives in their order.
TEST(RegistryTest, AnUninstallEntryIsReadFromTheUserHiveBeforeTheMachine) {
  const std::wstring uninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QV Test Game";
  ScratchKey machine(HKEY_LOCAL_MACHINE, uninstall);
  machine.set(L"DisplayVersion", REG_SZ, utf16(u"9.9\0"s));
  {
    const auto entry = read_uninstall_entry("QV Test Game");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->version, "9.9");
  }
  ScratchKey user(HKEY_CURRENT_USER, uninstall);
  // Expandable strings as installers write them, expanded with the user's
  // environment; a folder whose name ends in ",2" keeps it.
  test::set_env("QV_TEST_GAMES", "C:\\Games");
  user.set(L"DisplayVersion", REG_SZ, utf16(u"1.2.3"));  // no terminator
  user.set(L"InstallLocation", REG_EXPAND_SZ, utf16(u"  %qv_test_games%\\QV Test,2\\  \0"s));
  user.set(L"DisplayIcon", REG_EXPAND_SZ, utf16(u"\"%QV_TEST_GAMES%\\QV Test,2\\game.exe\",0\0"s));
  user.set(L"UninstallString", REG_EXPAND_SZ, utf16(u"%QV_TEST_GAMES%\\QV Test,2\\uninstall.exe\0"s));
  const auto entry = read_uninstall_entry("qv test game");
  test::set_env("QV_TEST_GAMES", std::nullopt);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->version, "1.2.3");
  EXPECT_EQ(entry->install_location, "C:\\Games\\QV Test,2\\");
  EXPECT_EQ(entry->display_icon, "C:\\Games\\QV Test,2\\game.exe");
  EXPECT_EQ(entry->uninstaller, "C:\\Games\\QV Test,2\\uninstall.exe");
}

}  // namespace
}  // namespace qv::platform
