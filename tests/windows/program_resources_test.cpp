// What logbook-convert.exe tells of itself, read as Explorer and the system
// read it: the manifest the loader takes (asInvoker, Windows 10 and 11, long
// paths), the version resource with the project's version, an icon; and a
// --help written for Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "converter/command_line.h"

namespace lbc {
namespace {

// The .exe beside this test's folder, as CMake built it.
const wchar_t* programFile() {
  static const std::wstring name = [] {
    const std::string path = LBC_PROGRAM_EXE;
    return std::wstring(path.begin(), path.end());
  }();
  return name.c_str();
}

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExW(programFile(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << "error " << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // The bytes of one resource, empty when there is none.
  std::string resource(const wchar_t* type, int id) const {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module_, found);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    return bytes ? std::string(bytes, SizeofResource(module_, found)) : std::string();
  }

 private:
  HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, TheManifestAsksForTheUsersRightsWindows10AndLongPaths) {
  const std::string manifest = resource(MAKEINTRESOURCEW(24), 1);  // RT_MANIFEST
  ASSERT_FALSE(manifest.empty());
  for (const char* needed :
       {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
        "</longPathAware>"}) {
    EXPECT_NE(manifest.find(needed), std::string::npos) << needed << "\n" << manifest;
  }
}

// The icon in the sizes Explorer and the taskbar ask for, up to 256 pixels
// (written as 0 in the group's entries).
TEST_F(ProgramResources, TheIconHasEverySizeUpTo256) {
  const std::string group = resource(MAKEINTRESOURCEW(14), 1);  // RT_GROUP_ICON
  ASSERT_GE(group.size(), 6u);
  const std::size_t count = static_cast<unsigned char>(group[4]);
  ASSERT_EQ(group.size(), 6 + 14 * count);
  std::vector<int> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    const int width = static_cast<unsigned char>(group[6 + 14 * i]);
    sizes.push_back(width == 0 ? 256 : width);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));
}

TEST(ProgramVersion, IsTheProjectsVersion) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(programFile(), &ignored);
  ASSERT_NE(size, 0u);
  std::vector<char> information(size);
  ASSERT_NE(GetFileVersionInfoW(programFile(), 0, size, information.data()), 0);

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_NE(VerQueryValueW(information.data(), L"\\", reinterpret_cast<void**>(&fixed), &length),
            0);
  const std::string dotted = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                             std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                             std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(dotted, LBC_VERSION);
  EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  const auto text = [&](const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT count = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (VerQueryValueW(information.data(), key.c_str(), reinterpret_cast<void**>(&value), &count) ==
            0 ||
        value == nullptr) {
      return std::string("(none)");
    }
    std::string narrow;
    for (const wchar_t* c = value; *c; ++c) narrow += static_cast<char>(*c);
    return narrow;
  };
  EXPECT_EQ(text(L"ProductName"), "logbook-convert");
  EXPECT_EQ(text(L"ProductVersion"), LBC_VERSION);
  EXPECT_EQ(text(L"FileVersion"), LBC_VERSION);
  EXPECT_EQ(text(L"OriginalFilename"), "logbook-convert.exe");
  EXPECT_NE(text(L"FileDescription").find("logbook"), std::string::npos);
  EXPECT_NE(text(L"CompanyName"), "(none)");
  EXPECT_NE(text(L"LegalCopyright").find("Copyright"), std::string::npos);
}

// --help on Windows names a Windows way of backing up and the README.txt
// that comes in the .zip, not a Unix shell's or the manual page, and the
// same options as on Linux.
TEST(ProgramHelp, IsWrittenForWindows) {
  const char* const arguments[] = {"--help"};
  const auto answer = answerCommandLine(arguments);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->exitStatus, 0);
  for (const char* needed : {"LOGBOOK.DAT", "current folder", "Back up", "xcopy", "README.txt",
                             "console window", "--check", "-h, --help"}) {
    EXPECT_NE(answer->text.find(needed), std::string::npos) << needed;
  }
  for (const char* unix : {"~/", "cp -a", "man ", "terminal"}) {
    EXPECT_EQ(answer->text.find(unix), std::string::npos) << unix;
  }
  // "/?" is how Windows programs are asked.
  const char* const windowsWay[] = {"/?"};
  const auto asked = answerCommandLine(windowsWay);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->text, answer->text);
  EXPECT_EQ(asked->exitStatus, 0);
  EXPECT_FALSE(asked->toStandardError);
}

// The check's report, redirected to a file, ends its lines as Windows text
// files do: CR LF, never a lone LF.
TEST(ProgramCheck, AReportInAFileEndsItsLinesWithCrLf) {
  wchar_t temporary[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, temporary), 0u);
  const std::wstring folder = std::wstring(temporary) + L"lbc-check-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64());
  ASSERT_NE(CreateDirectoryW(folder.c_str(), nullptr), 0);
  const std::wstring reportName = folder + L"\\report.txt";
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE report = CreateFileW(reportName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(report, INVALID_HANDLE_VALUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = report;
  startup.hStdError = report;
  std::wstring commandLine = std::wstring(L"\"") + programFile() + L"\" --check";
  PROCESS_INFORMATION process{};
  ASSERT_NE(CreateProcessW(programFile(), commandLine.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process),
            0)
      << GetLastError();
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(report);

  std::string text;
  HANDLE written = CreateFileW(reportName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(written, INVALID_HANDLE_VALUE) << GetLastError();
  char bytes[4096];
  DWORD count = 0;
  while (ReadFile(written, bytes, sizeof bytes, &count, nullptr) != 0 && count > 0) {
    text.append(bytes, count);
  }
  CloseHandle(written);
  DeleteFileW(reportName.c_str());
  RemoveDirectoryW(folder.c_str());

  ASSERT_NE(text.find("A conversion would stop"), std::string::npos) << text;
  int lines = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << "a lone LF at byte " << at;
    ++lines;
  }
  EXPECT_GE(lines, 2);
  EXPECT_EQ(text.find("\r\r"), std::string::npos);
}

}  // namespace
}  // namespace lbc
