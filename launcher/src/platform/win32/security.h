// platform/win32/security.h — "only this user": the current user's identity
// and security descriptors that let no one else in. For the installer's
// folder, the saved session's file and the single-instance channel. Any
// thread.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace qv::platform::win32 {

// The current user's security identifier in its text form ("S-1-5-21-…").
std::optional<std::wstring> current_user_sid();

// A descriptor whose access list is protected from inheritance and grants
// full access to the current user alone, inherited by files and folders made
// inside. Nothing when the user cannot be found.
class OwnerOnly {
 public:
  static std::optional<OwnerOnly> make();
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
  PSECURITY_DESCRIPTOR descriptor() const { return descriptor_.get(); }

 private:
  struct Free {
    void operator()(void* p) const { ::LocalFree(p); }
  };
  std::unique_ptr<void, Free> descriptor_;
  SECURITY_ATTRIBUTES attributes_{};
};

// True when the object behind `handle` (a file or folder opened with
// READ_CONTROL) is owned by the current user.
bool owned_by_current_user(HANDLE handle);

// Gives the object behind `handle` (opened with WRITE_DAC) the owner-only
// access list. False on failure.
bool restrict_to_current_user(HANDLE handle);

}  // namespace qv::platform::win32
