/*
 * Redirects four per-user shell folders by rewriting their values under the current user's User
 * Shell Folders key. The first call of point_user_folders_into saves each value as found, or its
 * absence, in originals(). Every call writes folders below the given root. restore_user_folders
 * writes the saved values back, or deletes the values that were absent.
 */
#include "support/user_folders.h"

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {
namespace {

// The shell reads these on every lookup (SHSetKnownFolderPath, which would
// write them too, is missing from Wine).
const wchar_t USER_SHELL_FOLDERS_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

struct Folder {
  const wchar_t* value;      // the value's name in USER_SHELL_FOLDERS_KEY
  const wchar_t* below_root;
};
// Order matters: originals() is filled in this order, and restore_user_folders matches saved
// values to names by index.
const Folder FOLDERS[] = {
    {L"AppData", L"data"},
    {L"Programs", L"data\\Microsoft\\Windows\\Start Menu\\Programs"},
    {L"Desktop", L"home\\Desktop"},
    {L"{374DE290-123F-4565-9164-39C4925E467B}", L"home\\Downloads"},  // Downloads
};

struct Saved {
  DWORD type = 0;
  std::vector<BYTE> data;
};
std::vector<std::optional<Saved>>& originals() {
  // Allocated once and never destroyed, so no destructor run at exit empties it.
  static auto* saved = new std::vector<std::optional<Saved>>();
  return *saved;
}

// Creates the key when it is missing, so a fresh profile can be redirected too.
HKEY open_key() {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, USER_SHELL_FOLDERS_KEY, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
    std::abort();  // no test of the known folders could be trusted
  return key;
}

// The size is in bytes and counts the terminating NUL.
void set_text(HKEY key, const wchar_t* name, DWORD type, const std::wstring& text) {
  ::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

void point_user_folders_into(const std::filesystem::path& root) {
  HKEY key = open_key();
  // Saving only while nothing is saved keeps later calls from taking an earlier test's paths for
  // the originals.
  if (originals().empty()) {
    for (const auto& f : FOLDERS) {
      Saved s;
      DWORD size = 0;
      // The first query, without a buffer, gets the type and size. A missing value is saved as
      // nullopt so that restoring deletes it.
      if (::RegQueryValueExW(key, f.value, nullptr, &s.type, nullptr, &size) != ERROR_SUCCESS) {
        originals().push_back(std::nullopt);
        continue;
      }
      s.data.resize(size);
      ::RegQueryValueExW(key, f.value, nullptr, &s.type, s.data.data(), &size);
      s.data.resize(size);
      originals().push_back(std::move(s));
    }
  }
  for (const auto& f : FOLDERS) {
    const std::filesystem::path folder = root / f.below_root;
    std::filesystem::create_directories(folder);
    set_text(key, f.value, REG_EXPAND_SZ, folder.wstring());
  }
  ::RegCloseKey(key);
}

void restore_user_folders() {
  // Nothing was ever saved, so there is nothing to put back.
  if (originals().empty()) return;
  HKEY key = open_key();
  for (std::size_t i = 0; i < originals().size(); ++i) {
    const auto& saved = originals()[i];
    if (!saved)
      ::RegDeleteValueW(key, FOLDERS[i].value);
    else
      ::RegSetValueExW(key, FOLDERS[i].value, 0, saved->type, saved->data.data(),
                       static_cast<DWORD>(saved->data.size()));
  }
  ::RegCloseKey(key);
}

}  // namespace qv::test
