// The folder and its entries looked at through GetFileAttributesExW, a handle
// that asks for no access (the file's identity and links), GetDiskFreeSpace
// and an access check of the folder against the running user's token, by the
// same \\?\ names as the conversion's calls.
#include "platform/folder_checks.h"

#include <windows.h>

#include <string>

#include "core/failure.h"
#include "platform/windows/folder_hold.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_name.h"
#include "platform/windows/windows_errors.h"

namespace lbc {
namespace {

// Every name as the conversion gives it to Win32: absolute, behind \\?\.
std::wstring wide(std::string_view path) { return win32Name(path.empty() ? "." : path); }

// Whether the running user may add and remove entries in `folder`, by the
// folder's own access list: the check the system makes when a file is
// created there.
bool tokenMayChange(const std::wstring& folder) {
  constexpr DWORD kWanted = FILE_ADD_FILE | FILE_DELETE_CHILD;
  DWORD needed = 0;
  constexpr SECURITY_INFORMATION kWhat =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  GetFileSecurityW(folder.c_str(), kWhat, nullptr, 0, &needed);
  if (needed == 0) return true;  // no access list told: nothing refuses
  std::string descriptor(needed, '\0');
  if (GetFileSecurityW(folder.c_str(), kWhat, descriptor.data(), needed, &needed) == 0) return true;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token) == 0) {
    return true;
  }
  HANDLE impersonation = nullptr;
  const bool duplicated = DuplicateToken(token, SecurityImpersonation, &impersonation) != 0;
  CloseHandle(token);
  if (!duplicated) return true;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges{};
  DWORD privilegesLength = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = TRUE;
  const bool checked = AccessCheck(descriptor.data(), impersonation, kWanted, &mapping, &privileges,
                                   &privilegesLength, &granted, &allowed) != 0;
  CloseHandle(impersonation);
  return !checked || allowed != FALSE;
}

}  // namespace

EntryLook lookAtEntry(std::string_view path, CallSite site) {
  EntryLook look;
  const std::wstring name = wide(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data) == 0) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return look;
    raiseFatalError(failureForWindowsError(code, FileCall::kLookup, false), site);
  }
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  look.kind = folder ? EntryKind::kFolder : EntryKind::kRegular;
  look.leadsTo = look.kind;
  look.readOnly = !folder && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  look.length = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  look.allocatedBytes = look.length;
  look.hardLinks = 1;
  // No access is asked for: only the file's identity and its links are read.
  HANDLE handle =
      CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return look;
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information) != 0) {
    look.identity = FileIdentity{
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    look.hardLinks = information.nNumberOfLinks;
  }
  FILE_STANDARD_INFO standard{};
  if (GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) != 0) {
    look.allocatedBytes = static_cast<std::uint64_t>(standard.AllocationSize.QuadPart);
  }
  CloseHandle(handle);
  return look;
}

SpaceLook lookAtSpace(std::string_view folder) {
  SpaceLook space;
  std::wstring name = wide(folder);
  if (!name.empty() && name.back() != L'\\') name += L'\\';  // the disk's calls want a folder's
  ULARGE_INTEGER available{};
  if (GetDiskFreeSpaceExW(name.c_str(), &available, nullptr, nullptr) == 0) return space;
  DWORD sectorsPerCluster = 0;
  DWORD bytesPerSector = 0;
  DWORD freeClusters = 0;
  DWORD clusters = 0;
  std::uint64_t cluster = 4096;
  if (GetDiskFreeSpaceW(name.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                        &clusters) != 0 &&
      sectorsPerCluster * bytesPerSector != 0) {
    cluster = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
  }
  space.known = true;
  space.blockSize = cluster;
  space.freeBlocks = available.QuadPart / cluster;
  return space;
}

namespace {

// Whether a file the conversion only reads (the form image, the labels) may
// be opened for writing: it is opened so, shared with every other program,
// and closed again at once, without a byte written. Only the system's answer
// is wanted: a folder on a medium that takes no writes (as Wine shows a
// read-only mount) refuses it as it refuses the scratch file's creation. A
// file held by another program tells nothing; 0 then.
DWORD writeRefusalOfAnInput(const std::wstring& folder) {
  for (const wchar_t* input : {L"PILOT.BLD", L"CUSTOM.LOG"}) {
    const std::wstring path = folder + L"\\" + input;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      continue;
    }
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      return 0;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT) return code;
  }
  return 0;
}

}  // namespace

// A file is made in a folder when its access list lets the user add one and
// its medium takes writes. A read-only attribute on a folder does not stop
// its entries from changing on Windows, so it is not asked.
int failureToChangeFolder(std::string_view folder) {
  const std::wstring name = wide(folder);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return kPathFileAccessError;
  }
  HANDLE handle =
      CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    DWORD flags = 0;
    const bool known = GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags,
                                                     nullptr, 0) != 0;
    CloseHandle(handle);
    if (known && (flags & FILE_READ_ONLY_VOLUME) != 0) {
      return failureForWindowsError(ERROR_WRITE_PROTECT, FileCall::kOpenUpdate, false);
    }
  }
  if (!tokenMayChange(name)) return kPathFileAccessError;
  if (const DWORD refusal = writeRefusalOfAnInput(name); refusal != 0) {
    return failureForWindowsError(refusal, FileCall::kOpenUpdate, false);
  }
  return 0;
}

// A conversion holds its folder by a hidden hold file that no one else may
// open while it runs; a look that is refused for sharing meets a holder.
bool isFolderHeldByARun(std::string_view folder) {
  HANDLE handle = CreateFileW(win32Name(holdFileOf(folder.empty() ? "." : folder)).c_str(),
                              GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);  // a hold file no run has open goes with its last holder
    return false;
  }
  const DWORD code = GetLastError();
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED;
}

}  // namespace lbc
