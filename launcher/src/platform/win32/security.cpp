/*
 * Reads the current user from the process token and builds owner-only security descriptors from
 * it. token_user fetches the TOKEN_USER into one buffer; current_user_sid turns its SID into text,
 * which OwnerOnly::make splices into an SDDL string and converts into a descriptor.
 * owned_by_current_user compares an object's owner with the token's SID. restrict_to_current_user
 * copies a fresh OwnerOnly's access list onto a handle. Each call reads the token anew, and
 * nothing is kept between calls.
 */
#include "platform/win32/security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "platform/win32/wide.h"

namespace qv::platform::win32 {
namespace {

// The token's user, in a buffer that holds the TOKEN_USER and the SID it points into.
std::vector<unsigned char> token_user() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  Handle token(raw);
  DWORD size = 0;
  (void)::GetTokenInformation(token.h, TokenUser, nullptr, 0, &size);
  // The first query only reports the size it needs. A size of zero ends here, and the empty buffer
  // tells callers that the user is unknown.
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  if (!::GetTokenInformation(token.h, TokenUser, buffer.data(), size, &size)) return {};
  return buffer;
}

}  // namespace

std::optional<std::wstring> current_user_sid() {
  const auto user = token_user();
  if (user.empty()) return std::nullopt;
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &text)) return std::nullopt;
  // The system allocates the text, so it is copied before LocalFree releases it.
  std::wstring out(text);
  ::LocalFree(text);
  return out;
}

std::optional<OwnerOnly> OwnerOnly::make() {
  const auto sid = current_user_sid();
  if (!sid) return std::nullopt;
  // P: inherited entries from the parent are not let in; OICI: files and
  // folders made inside get the same single entry.
  const std::wstring sddl = L"D:P(A;OICI;FA;;;" + *sid + L")";
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
    return std::nullopt;
  OwnerOnly out;
  // attributes_ points at the descriptor that descriptor_ owns, so the pointer stays valid when
  // the OwnerOnly is moved.
  out.descriptor_.reset(sd);
  out.attributes_.nLength = sizeof out.attributes_;
  out.attributes_.lpSecurityDescriptor = sd;
  out.attributes_.bInheritHandle = FALSE;
  return out;
}

bool owned_by_current_user(HANDLE handle) {
  const auto user = token_user();
  if (user.empty()) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
      ERROR_SUCCESS)
    return false;
  // owner points into sd, so the comparison has to come before sd is freed.
  const bool same = owner != nullptr && ::EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
  ::LocalFree(sd);
  return same;
}

bool restrict_to_current_user(HANDLE handle) {
  auto owner_only = OwnerOnly::make();
  if (!owner_only) return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(owner_only->descriptor(), &present, &dacl, &defaulted) || !present) return false;
  // dacl points into owner_only's descriptor, which is still alive here. The protected flag drops
  // entries that would otherwise be inherited from the parent.
  return ::SetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                           nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

}  // namespace qv::platform::win32
