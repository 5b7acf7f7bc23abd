// The Windows file layer on a real (Wine's) file system: every open file is
// shared only with readers, the read-only attribute is honoured and never
// cleared, a hidden scratch file is emptied as a plain one, records go to
// their offsets, a rename never replaces a file, the replacement of the
// logbook takes the old entry in one step, and all of it works in a folder
// whose names are longer than MAX_PATH.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folder_checks.h"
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

// A file made new takes the name from an old entry that goes first: a
// second name of another file loses only that name, never its bytes.
TEST_F(WindowsFilesTest, AFileMadeNewNeverEmptiesAnotherName) {
  writeBytes(L"SNAPSHOT.DAT", "a backup's bytes");
  ASSERT_NE(CreateHardLinkW(L"temp.DAT", L"SNAPSHOT.DAT", nullptr), 0);
  {
    SystemFile scratch = openFile("TEMP.DAT", OpenMode::kCreateEmpty);
    const std::array<std::uint8_t, 3> bytes{'n', 'e', 'w'};
    scratch.writeAt(0, bytes);
    scratch.close();
  }
  EXPECT_EQ(readBytes(L"SNAPSHOT.DAT"), "a backup's bytes");
  EXPECT_EQ(readBytes(L"temp.DAT"), "new");
}

// One run at a time: the hold of a folder refuses a second one at once, and
// goes, leaving nothing behind, when it is let go.
TEST_F(WindowsFilesTest, AHeldFolderRefusesASecondHold) {
  {
    SystemFile first = holdFolder(".");
    EXPECT_TRUE(isFolderHeldByARun("."));
    EXPECT_EQ(errorOf([] { holdFolder("."); }), kPermissionDenied);
  }
  EXPECT_FALSE(isFolderHeldByARun("."));
  WIN32_FIND_DATAW entry;
  HANDLE listing = FindFirstFileW(L"*", &entry);
  ASSERT_NE(listing, INVALID_HANDLE_VALUE);
  int entries = 0;
  do {
    if (std::wstring(entry.cFileName) != L"." && std::wstring(entry.cFileName) != L"..") ++entries;
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  EXPECT_EQ(entries, 0);
  EXPECT_EQ(errorOf([] { SystemFile again = holdFolder("."); }), 0);
}

// A change of the file shows in its stamp.
TEST_F(WindowsFilesTest, AStampShowsAChange) {
  writeBytes(L"LOGBOOK.DAT", "old");
  FileStamp before;
  ASSERT_TRUE(stampEntry("LOGBOOK.DAT", before));
  Sleep(20);
  writeBytes(L"LOGBOOK.DAT", "new");
  FileStamp after;
  ASSERT_TRUE(stampEntry("logbook.dat", after));
  EXPECT_EQ(after.identity, before.identity);
  EXPECT_FALSE(after.sameFileAs(before));
  EXPECT_FALSE(stampEntry("MISSING.DAT", after));
}

// A logbook program left running cannot add a flight to the logbook while
// it is converted: it is refused, and the flight stays with it.
TEST_F(WindowsFilesTest, EveryOpenFileIsSharedWithReadersOnly) {
  const struct {
    const wchar_t* name;
    const char* spelling;
    OpenMode mode;
  } cases[] = {
      {L"PILOT.BLD", "pilot.bld", OpenMode::kReadExisting},
      {L"LOGBOOK.DAT", "LOGBOOK.DAT", OpenMode::kUpdate},
      {L"TEMP.DAT", "temp.DAT", OpenMode::kCreateEmpty},
      {L"VELM.CFG", "VELM.CFG", OpenMode::kWriteReplace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spelling);
    writeBytes(c.name, std::string(190, 'A'));
    SystemFile file = openFile(c.spelling, c.mode);
    DWORD code = 0;
    EXPECT_TRUE(othersMayOpen(c.name, GENERIC_READ, &code));
    EXPECT_FALSE(othersMayOpen(c.name, GENERIC_WRITE, &code));
    EXPECT_EQ(code, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    file.close();
    EXPECT_TRUE(othersMayOpen(c.name, GENERIC_WRITE, &code));
  }
  // A logbook another program has open for writing is refused at once.
  HANDLE writer = CreateFileW(L"LOGBOOK.DAT", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(errorOf([] { openFile("LOGBOOK.DAT", OpenMode::kUpdate); }), kPermissionDenied);
  CloseHandle(writer);
}

// CREATE_ALWAYS refuses a hidden or system file that it is not told to keep
// as one; the scratch file a crashed run left, hidden by some tool, is
// emptied and becomes a plain file (Wine empties it either way, so the
// attributes afterwards are what tells).
TEST_F(WindowsFilesTest, AHiddenOrSystemScratchFileIsEmptiedAsAPlainOne) {
  for (const DWORD attributes :
       {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM},
        DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE}}) {
    SCOPED_TRACE(attributes);
    writeBytes(L"TEMP.DAT", "left by a run that was cut short");
    ASSERT_NE(SetFileAttributesW(L"TEMP.DAT", attributes), 0);
    ASSERT_EQ(GetFileAttributesW(L"TEMP.DAT") & attributes, attributes);
    SystemFile scratch = openFile("temp.DAT", OpenMode::kCreateEmpty);
    EXPECT_EQ(scratch.access(), FileAccess::kReadWrite);
    scratch.close();
    EXPECT_EQ(readBytes(L"TEMP.DAT"), "");
    EXPECT_EQ(GetFileAttributesW(L"TEMP.DAT") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              0u);
  }
}

TEST_F(WindowsFilesTest, TheReadOnlyAttributeIsHonouredAndKept) {
  const std::string old = std::string(190, 'A') + std::string(190, 'B');
  writeBytes(L"LOGBOOK.DAT", old);
  ASSERT_NE(SetFileAttributesW(L"LOGBOOK.DAT", FILE_ATTRIBUTE_READONLY), 0);

  SystemFile logbook = openFile("LOGBOOK.DAT", OpenMode::kUpdate);  // for reading only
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
  SystemFile scratch = openFile("TEMP.DAT", OpenMode::kCreateEmpty);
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

// The old logbook held open by another program at the replacement (as the
// logbook program left running holds it): the move is refused as access
// denied, found out as the file shared with another program, tried again
// for a while, and reported as "Permission denied"; let go, it goes through.
TEST_F(WindowsFilesTest, ALogbookHeldOpenElsewhereAtTheReplacementIsPermissionDenied) {
  writeBytes(L"LOGBOOK.DAT", "old");
  writeBytes(L"TEMP.DAT", "new");
  HANDLE held =
      CreateFileW(L"LOGBOOK.DAT", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(errorOf([] { replaceFile("TEMP.DAT", "LOGBOOK.DAT"); }), kPermissionDenied);
  CloseHandle(held);
  EXPECT_EQ(readBytes(L"LOGBOOK.DAT"), "old");
  replaceFile("TEMP.DAT", "LOGBOOK.DAT");
  EXPECT_EQ(readBytes(L"LOGBOOK.DAT"), "new");
}

// The current folder made ever deeper, through \\?\ names, until its own
// name is longer than MAX_PATH; made the current one, then taken away.
class LongFolder {
 public:
  LongFolder() {
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring path = std::wstring(L"\\\\?\\") + current;
    while (path.size() < 2 * MAX_PATH) {
      path += L"\\a folder of the logbook " + std::to_wstring(made_.size());
      if (CreateDirectoryW(path.c_str(), nullptr) == 0) return;
      made_.push_back(path);
    }
    entered_ = SetCurrentDirectoryW(path.c_str()) != 0;
    back_ = current;
  }
  ~LongFolder() {
    SetCurrentDirectoryW(back_.c_str());
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
      WIN32_FIND_DATAW entry;
      HANDLE listing = FindFirstFileW((*folder + L"\\*").c_str(), &entry);
      if (listing != INVALID_HANDLE_VALUE) {
        do {
          DeleteFileW((*folder + L"\\" + entry.cFileName).c_str());
        } while (FindNextFileW(listing, &entry));
        FindClose(listing);
      }
      RemoveDirectoryW(folder->c_str());
    }
  }
  LongFolder(const LongFolder&) = delete;
  LongFolder& operator=(const LongFolder&) = delete;

  bool entered() const { return entered_; }
  std::size_t length() const { return made_.empty() ? 0 : made_.back().size() - 4; }

 private:
  std::vector<std::wstring> made_;
  std::wstring back_;
  bool entered_ = false;
};

// Every call of the file layer in a folder whose name alone is longer than
// MAX_PATH: names found whatever their case, files made, written, read,
// renamed and replaced, the folder flushed, and a missing name still "File
// not found".
TEST_F(WindowsFilesTest, AFolderLongerThanMaxPathIsLikeAnyOther) {
  LongFolder folder;
  ASSERT_TRUE(folder.entered());
  ASSERT_GT(folder.length(), static_cast<std::size_t>(MAX_PATH));
  SystemFile scratch = openFile("TEMP.DAT", OpenMode::kCreateEmpty);
  const std::array<std::uint8_t, 3> record{'n', 'e', 'w'};
  scratch.writeAt(0, record);
  scratch.sync();
  scratch.close();
  SystemFile text = openFile("VELM.CFG", OpenMode::kWriteReplace);
  text.close();
  EXPECT_TRUE(fileExists("temp.dat"));
  EXPECT_EQ(resolveFileName("velm.cfg"), "VELM.CFG");
  renameExistingFile("temp.dat", "LOGBOOK.DAT");
  SystemFile again = openFile("TEMP.DAT", OpenMode::kCreateEmpty);
  again.writeAt(0, std::array<std::uint8_t, 5>{'n', 'e', 'w', 'e', 'r'});
  again.close();
  replaceFile("TEMP.DAT", "logbook.dat");
  syncCurrentFolder();
  SystemFile logbook = openFile("LOGBOOK.DAT", OpenMode::kReadExisting);
  std::array<std::uint8_t, 5> read{};
  EXPECT_EQ(logbook.readAt(0, read), 5u);
  EXPECT_EQ(std::string(read.begin(), read.end()), "newer");
  logbook.close();
  FileIdentity identity;
  EXPECT_TRUE(identifyFile("LOGBOOK.DAT", identity));
  EXPECT_FALSE(fileExists("TEMP.DAT"));
  EXPECT_EQ(errorOf([] { openFile("CUSTOM.LOG", OpenMode::kReadExisting); }), kFileNotFound);
  EXPECT_EQ(errorOf([] { openFile("missing/CUSTOM.LOG", OpenMode::kReadExisting); }),
            kPathNotFound);
  // The check looks at the folder by the same long names.
  EXPECT_TRUE(lookAtSpace(".").known);
  EXPECT_EQ(failureToChangeFolder("."), 0);
  const EntryLook look = lookAtEntry("LOGBOOK.DAT");
  EXPECT_EQ(look.kind, EntryKind::kRegular);
  EXPECT_EQ(look.length, 5u);
  EXPECT_FALSE(look.readOnly);
  removeFile("LOGBOOK.DAT");
  removeFile("velm.cfg");
}

}  // namespace
}  // namespace lbc
