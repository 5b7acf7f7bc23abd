// The Windows file layer on a real (Wine's) file system: the form image is
// shared only with readers, the read-only attribute is honoured and never
// cleared, records go to their offsets, a rename never replaces a file, and
// the replacement of the logbook takes the old entry in one step.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "support/error_of.h"

namespace lbc {
namespace {

using testing::errorOf;

// A fresh folder under the temporary folder, made the current one.
class WindowsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temporary[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temporary), 0u);
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    before_ = before;
    folder_ = std::wstring(temporary) + L"lbc-files-" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(GetTickCount64());
    ASSERT_NE(CreateDirectoryW(folder_.c_str(), nullptr), 0);
    ASSERT_NE(SetCurrentDirectoryW(folder_.c_str()), 0);
  }
  void TearDown() override {
    SetCurrentDirectoryW(before_.c_str());
    WIN32_FIND_DATAW entry;
    const std::wstring pattern = folder_ + L"\\*";
    HANDLE listing = FindFirstFileW(pattern.c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring path = folder_ + L"\\" + entry.cFileName;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      } while (FindNextFileW(listing, &entry));
      FindClose(listing);
    }
    RemoveDirectoryW(folder_.c_str());
  }

  static void writeBytes(const wchar_t* name, const std::string& bytes) {
    HANDLE file =
        CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  static std::string readBytes(const wchar_t* name) {
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(none)";
    std::string bytes(4096, '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
  }
  // Whether another opening with `access` is let in beside the program's.
  static bool othersMayOpen(const wchar_t* name, DWORD access, DWORD* code) {
    HANDLE file = CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    *code = GetLastError();
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }

 private:
  std::wstring before_;
  std::wstring folder_;
};

TEST_F(WindowsFilesTest, AFileReadWholeIsSharedWithReadersOnly) {
  writeBytes(L"PILOT.BLD", "form");
  PosixFile image = openFile("pilot.bld", OpenMode::kReadExisting);
  DWORD code = 0;
  EXPECT_TRUE(othersMayOpen(L"PILOT.BLD", GENERIC_READ, &code));
  EXPECT_FALSE(othersMayOpen(L"PILOT.BLD", GENERIC_WRITE, &code));
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  image.close();
  EXPECT_TRUE(othersMayOpen(L"PILOT.BLD", GENERIC_WRITE, &code));

  // A record file is shared with writers too, as the POSIX build leaves it.
  writeBytes(L"LOGBOOK.DAT", std::string(190, 'A'));
  PosixFile records = openFile("LOGBOOK.DAT", OpenMode::kUpdate);
  EXPECT_TRUE(othersMayOpen(L"LOGBOOK.DAT", GENERIC_WRITE, &code));
  records.close();
}

TEST_F(WindowsFilesTest, TheReadOnlyAttributeIsHonouredAndKept) {
  const std::string old = std::string(190, 'A') + std::string(190, 'B');
  writeBytes(L"LOGBOOK.DAT", old);
  ASSERT_NE(SetFileAttributesW(L"LOGBOOK.DAT", FILE_ATTRIBUTE_READONLY), 0);

  PosixFile logbook = openFile("LOGBOOK.DAT", OpenMode::kUpdate);  // for reading only
  EXPECT_EQ(logbook.access(), FileAccess::kReadOnly);
  std::array<std::uint8_t, 190> record{};
  EXPECT_EQ(logbook.readAt(190, record), 190u);
  EXPECT_EQ(record[0], 'B');
  const std::array<std::uint8_t, 1> byte{'X'};
  EXPECT_NE(errorOf([&] { logbook.writeAt(0, byte); }), 0);
  logbook.close();

  EXPECT_EQ(errorOf([] { removeFile("LOGBOOK.DAT"); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([] { openFile("LOGBOOK.DAT", OpenMode::kCreateEmpty); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([] { openFile("LOGBOOK.DAT", OpenMode::kWriteReplace); }),
            kPathFileAccessError);
  EXPECT_EQ(readBytes(L"LOGBOOK.DAT"), old);
  EXPECT_NE(GetFileAttributesW(L"LOGBOOK.DAT") & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(WindowsFilesTest, RecordsGoToTheirOffsetsAndARenameNeverReplaces) {
  PosixFile scratch = openFile("TEMP.DAT", OpenMode::kCreateEmpty);
  const std::array<std::uint8_t, 3> second{'2', '2', '2'};
  const std::array<std::uint8_t, 3> first{'1', '1', '1'};
  scratch.writeAt(190, second);
  scratch.writeAt(0, first);
  scratch.sync();
  scratch.close();
  const std::string written = readBytes(L"TEMP.DAT");
  ASSERT_EQ(written.size(), 193u);
  EXPECT_EQ(written.substr(0, 3), "111");
  EXPECT_EQ(written.substr(190), "222");

  writeBytes(L"LOGBOOK.DAT", "old");
  EXPECT_EQ(errorOf([] { renameExistingFile("TEMP.DAT", "logbook.dat"); }), kFileAlreadyExists);
  EXPECT_EQ(readBytes(L"LOGBOOK.DAT"), "old");
  removeFile("LOGBOOK.DAT");
  renameExistingFile("temp.dat", "LOGBOOK.DAT");
  EXPECT_EQ(readBytes(L"LOGBOOK.DAT"), written);
  EXPECT_FALSE(fileExists("TEMP.DAT"));
  EXPECT_EQ(errorOf([] { removeFile("TEMP.DAT"); }), kFileNotFound);
}

// The spelling of the one entry that matches `name`, as the folder lists it.
std::wstring listedSpelling(const wchar_t* name) {
  WIN32_FIND_DATAW entry;
  HANDLE listing = FindFirstFileW(name, &entry);
  if (listing == INVALID_HANDLE_VALUE) return L"(none)";
  FindClose(listing);
  return entry.cFileName;
}

TEST_F(WindowsFilesTest, TheReplacementTakesTheOldEntryInOneStep) {
  writeBytes(L"logbook.dat", "old");
  writeBytes(L"TEMP.DAT", "new");
  replaceFile("temp.DAT", "LOGBOOK.DAT");
  EXPECT_EQ(readBytes(L"LOGBOOK.DAT"), "new");
  EXPECT_FALSE(fileExists("TEMP.DAT"));
  EXPECT_EQ(listedSpelling(L"LOGBOOK.DAT"), L"logbook.dat");
  respellFile("LOGBOOK.DAT", "LOGBOOK.DAT");
  // Wine keeps a name's spelling through a move that changes only its case;
  // Windows takes the new one.
  const bool underWine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  EXPECT_EQ(listedSpelling(L"LOGBOOK.DAT"), underWine ? L"logbook.dat" : L"LOGBOOK.DAT");
  EXPECT_EQ(readBytes(L"LOGBOOK.DAT"), "new");

  // What a delete of the old logbook would meet is met first.
  writeBytes(L"TEMP.DAT", "newer");
  ASSERT_NE(SetFileAttributesW(L"LOGBOOK.DAT", FILE_ATTRIBUTE_READONLY), 0);
  EXPECT_EQ(errorOf([] { replaceFile("TEMP.DAT", "LOGBOOK.DAT"); }), kPathFileAccessError);
  EXPECT_EQ(readBytes(L"LOGBOOK.DAT"), "new");
  EXPECT_EQ(errorOf([] { replaceFile("MISSING.DAT", "TEMP.DAT"); }), kFileNotFound);

  // Two names of one file are known as one, by the file's index.
  ASSERT_NE(DeleteFileW(L"TEMP.DAT"), 0);
  ASSERT_NE(CreateHardLinkW(L"TEMP.DAT", L"LOGBOOK.DAT", nullptr), 0);
  FileIdentity logbook, scratch;
  ASSERT_TRUE(identifyFile("LOGBOOK.DAT", logbook));
  ASSERT_TRUE(identifyFile("temp.dat", scratch));
  EXPECT_EQ(logbook, scratch);
}

}  // namespace
}  // namespace lbc
