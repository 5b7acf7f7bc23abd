// --check against the conversion itself, over generated folders: random
// logbooks and hostile edge cases (special files and second names under the
// data files' names, read-only files, typed capacities, small disks and file
// size limits, read-only folders). Each folder is laid twice; --check runs in
// one copy and the real conversion, with redirected keys, in the other. They
// must agree on the verdict, the message, the stopping flight's slot and field,
// the flights, the smallest capacity; and the check's warnings must be those
// the generator planted. The generator's own model of each logbook is the
// oracle for what the conversion cannot say (which slot and field stopped it).
//
// Small disks are tmpfs mounts of their own, sized from what each copy holds,
// inside a mount namespace of a child process; without root those cases are
// left out and counted. The folder among others is in it too: links under
// the names, another user's files in a sticky folder, a second run holding
// the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/logbook_records.h"
#include "support/program_run.h"

namespace lbc {
namespace {

namespace fs = std::filesystem;
using testing::kRecordBytes;
using testing::ProgramRun;
using testing::ScratchFolder;

// Together with the 61 edge cases that need no root this gives 321 folders, which is what keeps
// the floor of 300 at the end of the test within reach. Lowering this number means lowering that
// floor too.
constexpr int kRandomFolders = 260;
constexpr unsigned kOrdinaryUser = 65534;  // nobody
constexpr unsigned kOtherUser = 65533;
constexpr std::int64_t kLastRecordNumber = 11'302'546;

// -- the generator's model of a logbook --------------------------------------

// One slot as the generator made it, and what the conversion's rules make of
// it, worked out here from the record layout alone.
struct Slot {
  // Stays kRecordBytes long: every replacement in makeSlot puts in as many bytes as it takes out,
  // so later fields keep their offsets. The slot is held whole even when its case has a partial
  // last slot, since logbookBytes does the cutting.
  std::string bytes;
  // 0 means that no such text was planted. makeSlot sets this as it plants the text; nothing reads
  // it back from the bytes.
  int badField = 0;    // the first field (7 to 24) holding a text that stops the program
  bool shown = false;  // item 6 (field 7) reads as a number other than zero
};

// What the generator knows of its logbook: the oracle.
struct Model {
  // Counts on past a planted stop, up to the end mark or the last slot, so it is the number of
  // flights in the logbook and not the number converted before a stop.
  std::int64_t flights = 0;
  std::optional<std::pair<std::int64_t, int>> stop;  // slot and field
  // Counted from 1, so compare expects stopFlight - 1 flights in the scratch file when the
  // conversion stops here.
  std::int64_t stopFlight = 0;                       // its flight number
  std::set<std::string> warnings;                    // kinds of warning the check must give
};

// Walks the slots once, in order. Slots with the codes F, D, L, E, F give 2 flights (the first F
// and the L), the warning "type code" for the L and "after end" for the last F. Deleted slots
// before the end are passed over without a warning, and from the first E on nothing counts as a
// flight any more.
Model modelOf(const std::vector<Slot>& slots, std::size_t partialBytes) {
  Model model;
  bool ended = false;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const Slot& slot = slots[i];
    const char code = slot.bytes[0];
    const bool zeros = slot.bytes.find_first_not_of('\0') == std::string::npos;
    // A cut can fall on the last slot alone. The warning is planted further down, past the tests
    // for the end and for D, so a cut slot that is deleted or lies after the end plants no
    // "partial".
    const bool partial = partialBytes != 0 && i + 1 == slots.size();
    if (ended) {
      if (code == 'D')
        model.warnings.insert("deleted after end");
      else if (code != 'E' && !zeros)
        model.warnings.insert("after end");
      continue;
    }
    if (code == 'E') {
      ended = true;
      continue;
    }
    if (code == 'D') continue;
    ++model.flights;
    if (partial) model.warnings.insert("partial");
    // A slot of zero bytes counts as a flight and gets this warning instead of "type code",
    // although its code is not F either.
    if (zeros) model.warnings.insert("zero bytes");
    if (code != 'F' && !zeros) model.warnings.insert("type code");
    // The first bad field wins. Later ones are left alone because the conversion does not get that
    // far.
    if (slot.badField != 0 && !model.stop) {
      model.stop = {static_cast<std::int64_t>(i + 1), slot.badField};
      model.stopFlight = model.flights;
    }
  }
  return model;
}

// Texts of the five-byte number fields.
const std::vector<std::string> kGoodNumbers = {"  1.5", "    2", " 12.5",
                                               "     ", "  0.0", "1,000"};
// Each text is five bytes, like the good ones, so planting one does not shift the fields behind
// it.
const std::vector<std::pair<std::string, int>> kBadNumbers = {
    {"1.5% ", 13}, {"9E999", 6}, {"  &H%", 13}};

// Fills a record with ordinary values first and then overwrites fields for the showing and the
// stop, in that order: a stop planted in field 7 replaces the "  1.5" that made the record shown.
// A Z slot returns early, draws nothing from the generator and ignores both mayShow and mayStop.
Slot makeSlot(std::mt19937& random, int serial, char code, bool mayShow, bool mayStop) {
  Slot slot;
  if (code == 'Z') {  // zero bytes only
    slot.bytes.assign(kRecordBytes, '\0');
    return slot;
  }
  slot.bytes = testing::record(code, serial);
  // Eight bytes whatever the serial, because the three varying parts are single digits: serial 10
  // gives 02/03/90.
  std::string date = "0" + std::to_string(1 + serial % 9) + "/0" + std::to_string(1 + serial % 8) +
                     "/9" + std::to_string(serial % 10);
  slot.bytes.replace(1, 8, date);
  slot.bytes.replace(9, 15, "Cessna 15" + std::to_string(serial % 10) + "     ");
  for (int field = 8; field <= 24; ++field) {
    // Fields are five bytes each and field 8 starts at byte 47, so field 24 starts at 47 + 16 * 5
    // = 127. Field 7, just before them at byte 42, is set apart below because it decides whether
    // the record is shown.
    slot.bytes.replace(static_cast<std::size_t>(47 + (field - 8) * 5), 5,
                       kGoodNumbers[random() % kGoodNumbers.size()]);
  }
  slot.bytes.replace(42, 5, "    0");  // not shown: no pause
  if (mayShow) {
    slot.bytes.replace(42, 5, "  1.5");
    slot.shown = true;
  }
  if (mayStop) {
    const auto& [text, error] = kBadNumbers[random() % kBadNumbers.size()];
    (void)error;
    // Field 7 stops at the skip test whether or not the record is shown;
    // any other field only when the record is shown.
    const int field = random() % 3 == 0 || !slot.shown ? 7 : 8 + static_cast<int>(random() % 17);
    // The same layout counted from field 7: field 13 starts at 42 + 6 * 5 = 72.
    slot.bytes.replace(static_cast<std::size_t>(42 + (field - 7) * 5), 5, text);
    slot.badField = field;
  }
  return slot;
}

// -- folders -------------------------------------------------------------------

enum class Special { kFolder, kFifo, kSocket, kDevice };

// One entry laid beside the three files.
struct Extra {
  // Empty for an extra that changes files already laid or makes its own names; such an extra works
  // from the folder and ignores the entry.
  std::string name;
  // Called once for each copy, after the three files are written and in the order of the list, so
  // it may rely on those files and on the extras before it.
  std::function<void(const fs::path& folder, const fs::path& entry)> lay;
};

struct FolderCase {
  std::string name;
  std::vector<Slot> slots;
  // 0 leaves the last slot whole. Any other value must be below kRecordBytes and needs at least
  // one slot to cut.
  std::size_t partialBytes = 0;       // a partial last slot of this many bytes
  // When false the slots are still kept, so that a case can lay their bytes under another name and
  // reach them through a link.
  bool logbook = true;                // LOGBOOK.DAT is there
  std::optional<std::string> labels;  // CUSTOM.LOG; nullopt: missing
  std::optional<std::string> form;    // PILOT.BLD; nullopt: missing
  std::vector<Extra> extras;
  // Goes to the check as --capacity and to the conversion as typed keys. When it is missing the
  // check gets no such argument and the conversion an empty line.
  std::optional<std::string> capacity;  // typed; nullopt: the default
  // Added to what blocksNeeded gives: negative means that many blocks too few, positive that many
  // to spare.
  std::optional<long> diskFreeBlocks;   // a small tmpfs: its free blocks once laid, less this
  std::optional<long> fileSizeLimit;
  bool readOnlyFolder = false;
  bool lockedFolder = false;  // a second run holds the folder
  bool ordinaryUser = false;
};

// Cuts from the end of the joined slots: with 190-byte slots, six of them and partialBytes 57 give
// 1140 - 190 + 57 = 1007 bytes.
std::string logbookBytes(const FolderCase& c) {
  std::string bytes;
  for (const Slot& slot : c.slots) bytes += slot.bytes;
  if (c.partialBytes != 0) bytes.resize(bytes.size() - kRecordBytes + c.partialBytes);
  return bytes;
}

bool makeSpecial(Special kind, const fs::path& path) {
  switch (kind) {
    case Special::kFolder:
      return fs::create_directory(path);
    case Special::kFifo:
      return mkfifo(path.c_str(), 0644) == 0;
    case Special::kDevice:
      // Making a device node takes privilege, which is why edgeCases adds its device cases only
      // for root. Character device 1, 3 is the null device on Linux.
      return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    case Special::kSocket: {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      // Zeroed first, so a path shorter than sun_path ends in a zero byte once it is copied in.
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string text = path.string();
      if (text.size() >= sizeof address.sun_path) return false;
      std::copy(text.begin(), text.end(), address.sun_path);
      const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      // Closing the descriptor leaves the bound name in the folder, and that name is all the case
      // needs.
      close(fd);
      return bound;
    }
  }
  return false;
}

// Both copies of a case are laid through here, so they start with the same names and contents.
// Extras come last because some of them link to LOGBOOK.DAT or change its permissions.
void layCase(const FolderCase& c, const fs::path& folder) {
  const auto write = [&](const std::string& name, const std::string& bytes) {
    // The stream is a temporary, so the file is written out and closed by the end of the
    // statement, before an extra can look at it.
    std::ofstream(folder / name, std::ios::binary) << bytes;
  };
  if (c.labels) write("CUSTOM.LOG", *c.labels);
  if (c.form) write("PILOT.BLD", *c.form);
  if (c.logbook) write("LOGBOOK.DAT", logbookBytes(c));
  for (const Extra& extra : c.extras) extra.lay(folder, folder / extra.name);
}

// The extras made here and below capture their arguments by value: they are run by layCase long
// after these functions have returned.
Extra special(const std::string& name, Special kind) {
  return {name, [kind](const fs::path&, const fs::path& entry) { makeSpecial(kind, entry); }};
}
Extra fileOf(const std::string& name, std::string bytes, bool readOnly = false) {
  return {name, [bytes, readOnly](const fs::path&, const fs::path& entry) {
            std::ofstream(entry, std::ios::binary) << bytes;
            // Replaces the whole mode, leaving owner and group with read permission and nobody
            // with write permission. It has to come after the writing.
            if (readOnly) fs::permissions(entry, fs::perms::owner_read | fs::perms::group_read);
          }};
}
// The file named by "of" must be there already, so an extra that makes it goes into the list
// first, as other.dat does before temp.DAT.
Extra secondName(const std::string& name, const std::string& of) {
  return {name, [of](const fs::path& folder, const fs::path& entry) {
            fs::create_hard_link(folder / of, entry);
          }};
}
Extra readOnlyLogbook() {
  return {"", [](const fs::path& folder, const fs::path&) {
            fs::permissions(folder / "LOGBOOK.DAT", fs::perms::owner_read | fs::perms::group_read);
          }};
}
// The target is stored as written and resolved from the link's own folder, so a relative name
// points into whichever copy holds the link. It need not exist, which is how the dangling links
// are made.
Extra linkTo(const std::string& name, const std::string& target) {
  return {name,
          [target](const fs::path&, const fs::path& entry) { fs::create_symlink(target, entry); }};
}
// Mode 0666 lets everyone write to the file itself, so what is left to stand in the way is the
// sticky folder, where a user may not remove or rename a file that belongs to someone else. Giving
// files away needs root.
Extra ownedByAnother(const std::string& name) {
  return {"", [name](const fs::path& folder, const fs::path&) {
            if (!fs::exists(folder / name)) std::ofstream(folder / name) << "x";
            chown((folder / name).c_str(), kOtherUser, kOtherUser);
            chmod((folder / name).c_str(), 0666);
          }};
}

// -- the generator ---------------------------------------------------------------

const std::string kLabels =
    "\"Single\",\"\",\"Multi\",\"\",\"Dual\",\"\",\"PIC\",\"\",\"XC\",\"\","
    "\"Sim\",\"\",\"Night\"\r\n";

// Serials run from 1, like the slot numbers in the model. Without allowStops no bad number is
// planted, so a case built on such slots can stop only for its own reason.
std::vector<Slot> randomSlots(std::mt19937& random, int count, bool allowStops) {
  static const std::string kCodes = std::string("  LLLLFFFFedxDDE", 15) + '\0' + "\xFFZ";
  std::vector<Slot> slots;
  int shown = 0;
  for (int i = 1; i <= count; ++i) {
    const char code = kCodes[random() % kCodes.size()];
    // At most one record in a logbook is shown. A shown record makes the program pause, and the
    // keys that runAll types hold a single k after the capacity. The count goes up only for slots
    // really shown, so a Z slot drawn here does not use up the turn.
    const bool mayShow = shown == 0 && random() % 12 == 0;
    const bool mayStop = allowStops && random() % 40 == 0;
    slots.push_back(makeSlot(random, i, code, mayShow, mayStop));
    if (slots.back().shown) ++shown;
  }
  return slots;
}

// The ordinary folder: logbook, labels and form all present, default capacity, no limits. Each
// edge case changes this one, so what it sets is what sets it apart.
FolderCase baseCase(std::string name, std::vector<Slot> slots) {
  FolderCase c;
  c.name = std::move(name);
  c.slots = std::move(slots);
  c.labels = kLabels;
  c.form = testing::emptyFormImage();
  return c;
}

// The cases share one generator, and add draws six fresh slots for each of them. Putting in or
// taking out a case therefore changes the slots of the cases after it and the random folders too,
// and a run as root draws other logbooks than one without.
std::vector<FolderCase> edgeCases(std::mt19937& random, bool root) {
  std::vector<FolderCase> cases;
  const auto clean = [&] { return randomSlots(random, 6, false); };
  // The change is called at once, so the lambdas passed in may hold references to loop variables.
  // What they put into the case outlives the loop and has to be held by value.
  const auto add = [&](std::string name, const std::function<void(FolderCase&)>& change) {
    FolderCase c = baseCase(std::move(name), clean());
    change(c);
    cases.push_back(std::move(c));
  };
  const std::vector<std::pair<std::string, Special>> specials = {
      {"folder", Special::kFolder}, {"FIFO", Special::kFifo}, {"socket", Special::kSocket}};
  for (const auto& [what, kind] : specials) {
    for (const std::string name : {"LOGBOOK.DAT", "temp.dat", "TEMP.DAT", "VELM.CFG", "velm.cfg",
                                   "CUSTOM.LOG", "PILOT.BLD"}) {
      add(what + " as " + name, [&, kind = kind, name = name](FolderCase& c) {
        // The ordinary file is left out so that its name is free when layCase comes to the extra.
        if (name == "LOGBOOK.DAT") c.logbook = false;
        if (name == "CUSTOM.LOG") c.labels.reset();
        if (name == "PILOT.BLD") c.form.reset();
        c.extras.push_back(special(name, kind));
      });
    }
  }
  if (root) {
    add("device as temp.DAT",
        [](FolderCase& c) { c.extras.push_back(special("temp.DAT", Special::kDevice)); });
    add("device as VELM.CFG",
        [](FolderCase& c) { c.extras.push_back(special("VELM.CFG", Special::kDevice)); });
  }
  add("TEMP.DAT a second name of the logbook",
      [](FolderCase& c) { c.extras.push_back(secondName("TEMP.DAT", "LOGBOOK.DAT")); });
  add("temp.DAT a second name of another file", [](FolderCase& c) {
    // At 5000 bytes the other file takes two blocks of 4096. It is laid before its second name,
    // which links to it.
    c.extras.push_back(fileOf("other.dat", std::string(5000, 'x')));
    c.extras.push_back(secondName("temp.DAT", "other.dat"));
  });
  add("a leftover temp.DAT", [](FolderCase& c) { c.extras.push_back(fileOf("temp.DAT", "old")); });
  add("a read-only temp.DAT",
      [](FolderCase& c) { c.extras.push_back(fileOf("temp.DAT", "old", true)); });
  add("a read-only VELM.CFG",
      [](FolderCase& c) { c.extras.push_back(fileOf("VELM.CFG", " 5 \r\n", true)); });
  add("a read-only logbook", [](FolderCase& c) { c.extras.push_back(readOnlyLogbook()); });
  add("two spellings of the logbook",
      [](FolderCase& c) { c.extras.push_back(fileOf("logbook.dat", "x")); });
  add("two spellings of the capacity file", [](FolderCase& c) {
    c.extras.push_back(fileOf("VELM.CFG", "1"));
    c.extras.push_back(fileOf("velm.cfg", "2"));
  });
  add("no logbook", [](FolderCase& c) { c.logbook = false; });
  // The only TEMP.DAT in these cases with real slots in it: one flight and one empty slot, with no
  // logbook beside it.
  add("a lone scratch file", [](FolderCase& c) {
    c.logbook = false;
    c.extras.push_back(fileOf("TEMP.DAT", testing::record('F', 1) + testing::emptySlot()));
  });
  // LOGBOOK.DAT is still written, with a length of zero, unlike the case with no logbook.
  add("an empty logbook", [](FolderCase& c) { c.slots.clear(); });
  add("no labels", [](FolderCase& c) { c.labels.reset(); });
  add("labels cut short", [](FolderCase& c) { c.labels = "one,two"; });
  add("no form", [](FolderCase& c) { c.form.reset(); });
  // The length is given because the second byte is zero; without it the string would end after the
  // first.
  add("a form shorter than its header", [](FolderCase& c) { c.form = std::string("\xFD\x00", 2); });
  // The six slots become five whole ones and 57 bytes, so the cut slot is still before any end
  // mark.
  add("a partial slot before the end", [](FolderCase& c) { c.partialBytes = 57; });
  add("a partial slot after the end", [](FolderCase& c) {
    // A generator of its own with a fixed seed, so these two slots stay the same whatever the
    // run's seed is.
    std::mt19937 own(1);
    c.slots.push_back(makeSlot(own, 90, 'E', false, false));
    // This slot, cut to 40 bytes, lies behind the E. The model files it under "after end" and
    // plants no "partial".
    c.slots.push_back(makeSlot(own, 91, 'L', false, false));
    c.partialBytes = 40;
  });
  // Texts a user might type: a plain number, a fraction, a hexadecimal and an exponent form, one
  // too large for single precision, zero, a negative, trailing letters, a number one above
  // kLastRecordNumber and one with a type sign. The oracle does not say which are taken; the two
  // runs only have to agree.
  for (const std::string capacity :
       {"500", "2.5", "&H10", "3e1", "1E39", "0", "-5", "12abc", "11302547", "5%"}) {
    add("the capacity " + capacity, [capacity](FolderCase& c) { c.capacity = capacity; });
  }
  // The default capacity of 10000 slots makes a file of 1,900,000 bytes, which is over the limit.
  // The next case types 5000, and its 950,000 bytes stay under it.
  add("a file-size limit below the logbook", [](FolderCase& c) { c.fileSizeLimit = 1'000'000; });
  add("a file-size limit that holds it", [](FolderCase& c) {
    c.fileSizeLimit = 1'000'000;
    c.capacity = "5000";
  });
  if (root) {
    add("a read-only folder", [](FolderCase& c) { c.readOnlyFolder = true; });
    add("a read-only folder with no logbook", [](FolderCase& c) {
      c.readOnlyFolder = true;
      c.logbook = false;
    });
    // The disk's free blocks once the copy is laid, against what the new
    // files need: short by a little or a lot, or with room over.
    for (const long margin : {-1L, -2L, -20L, -300L, 12L, 40L}) {
      add("a small disk, margin " + std::to_string(margin),
          [margin](FolderCase& c) { c.diskFreeBlocks = margin; });
    }
    // 30000 slots are 5,700,000 bytes, or 1392 blocks, and one more for the other new file. The
    // disk is left with 1390 free blocks against those 1393.
    add("a small disk and a typed capacity too large for it", [](FolderCase& c) {
      c.diskFreeBlocks = -3;
      c.capacity = "30000";
    });
    add("a small disk whose TEMP.DAT is a second name of the logbook", [](FolderCase& c) {
      std::mt19937 own(7);
      // 3000 slots take 140 blocks, enough to matter on this disk. Removing TEMP.DAT gives none of
      // them back, because the logbook still holds the same data under its own name.
      c.slots = randomSlots(own, 3000, false);
      c.extras.push_back(secondName("TEMP.DAT", "LOGBOOK.DAT"));
      c.diskFreeBlocks = -2;
    });
    add("a small disk, a leftover temp.DAT whose room comes back", [](FolderCase& c) {
      // 200,000 bytes occupy 49 blocks. They count as used when the disk is sized, so their room
      // comes on top of the margin of 10.
      c.extras.push_back(fileOf("temp.DAT", std::string(200'000, 'x')));
      c.diskFreeBlocks = 10;
    });
  }
  {
    for (const std::string name : {"LOGBOOK.DAT", "temp.DAT", "VELM.CFG"}) {
      add("a link to a file as " + name, [name](FolderCase& c) {
        if (name == "LOGBOOK.DAT") {
          c.logbook = false;
          // logbookBytes reads the slots and does not look at c.logbook, so the real bytes go into
          // real.dat while the name LOGBOOK.DAT is left for the link.
          c.extras.push_back(fileOf("real.dat", logbookBytes(c)));
        } else {
          c.extras.push_back(fileOf("real.dat", "old"));
        }
        c.extras.push_back(linkTo(name, "real.dat"));
      });
      add("a dangling link as " + name, [name](FolderCase& c) {
        if (name == "LOGBOOK.DAT") c.logbook = false;
        c.extras.push_back(linkTo(name, "nowhere.dat"));
      });
      add("a link to a folder as " + name, [name](FolderCase& c) {
        if (name == "LOGBOOK.DAT") c.logbook = false;
        c.extras.push_back(special("sub", Special::kFolder));
        c.extras.push_back(linkTo(name, "sub"));
      });
    }
    add("a link to a logbook in another folder", [](FolderCase& c) {
      c.logbook = false;
      const std::string bytes = logbookBytes(c);
      c.extras.push_back({"", [bytes](const fs::path& folder, const fs::path&) {
                            fs::create_directory(folder / "elsewhere");
                            std::ofstream(folder / "elsewhere" / "logbook.dat", std::ios::binary)
                                << bytes;
                          }});
      c.extras.push_back(linkTo("LOGBOOK.DAT", "elsewhere/logbook.dat"));
    });
    add("a second run holding the folder", [](FolderCase& c) { c.lockedFolder = true; });
    if (root) {
      // VELM.CFG is written under a new name beside the old one, whose block
      // comes back only after the replacement.
      add("a small disk one block short, with an old VELM.CFG", [](FolderCase& c) {
        c.extras.push_back(fileOf("VELM.CFG", " 77 \r\n"));
        c.diskFreeBlocks = -1;
      });
    }
    if (root) {
      for (const std::string name : {"LOGBOOK.DAT", "temp.DAT", "VELM.CFG"}) {
        add("another user's " + name + " in a sticky folder", [name](FolderCase& c) {
          c.ordinaryUser = true;
          c.extras.push_back(ownedByAnother(name));
        });
      }
    }
  }
  return cases;
}

// Draws folders of 0 to 39 slots with stops allowed and puts a few independent changes on top. The
// order of the draws is part of the result: moving one changes every folder after it, even with
// the same seed.
std::vector<FolderCase> randomCases(std::mt19937& random, bool root) {
  std::vector<FolderCase> cases;
  for (int i = 0; i < kRandomFolders; ++i) {
    const int count = static_cast<int>(random() % 40);
    FolderCase c = baseCase("random " + std::to_string(i), randomSlots(random, count, true));
    // An empty logbook has no last slot to cut, hence the second condition. The sizes are 1 to 189
    // bytes, so the cut slot is neither gone nor whole.
    if (random() % 6 == 0 && !c.slots.empty()) c.partialBytes = 1 + random() % 189;
    switch (random() % 10) {
      case 0:
        // 0 to 59 against at most 39 slots, so some of these capacities are too small for the
        // flights and others are not.
        c.capacity = std::to_string(random() % 60);
        break;
      case 1:
        // 1000 to 20999, on both sides of the default of 10000, for files larger and smaller than
        // the usual one.
        c.capacity = std::to_string(1000 + random() % 20000);
        break;
      default:
        break;
    }
    // A small disk's margin is counted without the room old files give back
    // (and an old VELM.CFG keeps its block only until the new one replaces
    // it), so the two are not drawn together.
    if (root && random() % 5 == 0) {
      // From 40 blocks short to 19 to spare, so about two thirds of these disks are too small.
      c.diskFreeBlocks = static_cast<long>(random() % 60) - 40;
    } else {
      if (random() % 10 == 0)
        c.extras.push_back(fileOf("temp.DAT", std::string(random() % 9000, 't')));
      if (random() % 10 == 0) c.extras.push_back(fileOf("velm.cfg", " 77 \r\n"));
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// -- running both -------------------------------------------------------------------

// What the check foretold, read from its report.
struct Prediction {
  // kNoVerdict is the starting value and stays when the report has no line that reads as a
  // verdict; compare counts that as a difference.
  enum Kind { kSucceeds, kStops, kRefusesCapacity, kMayNotFit, kNoVerdict } kind = kNoVerdict;
  std::string message;  // the first quoted message of the verdict
  std::optional<std::pair<std::int64_t, int>> slotAndField;
  std::optional<std::int64_t> flights;
  std::optional<std::int64_t> smallest;
  std::set<std::string> warnings;
};

// Reads the number right behind the first occurrence of the marker. Leading blanks are skipped and
// reading stops at the first character that is not a digit. Text without a number there throws,
// which ends the child process and fails the test.
std::optional<std::int64_t> numberAfter(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return std::nullopt;
  return std::stoll(text.substr(at + marker.size()));
}

// Takes the word just before the marker, back to the nearest space. The markers start with a
// space, so in "with 12 flight records would be converted" the word is 12.
std::optional<std::int64_t> numberBefore(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return std::nullopt;
  std::size_t start = text.rfind(' ', at - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return std::stoll(text.substr(start, at - start));
}

// Turns the report's wording into values. The phrases searched for here have to follow the
// program's own texts: a changed phrase shows up as a missing verdict, number or warning and so as
// a disagreement or a comparison not made.
Prediction readPrediction(const std::string& report) {
  Prediction p;
  const std::string stop = "A conversion would stop: ";
  // The last such line counts, and the newline in the search keeps the phrase from matching in the
  // middle of a line.
  const std::size_t verdictAt = report.rfind("\nA conversion would ");
  const std::string verdict =
      verdictAt == std::string::npos
          ? ""
          : report.substr(verdictAt + 1, report.find('\n', verdictAt + 1) - verdictAt - 1);
  if (verdict == "A conversion would succeed.") {
    p.kind = Prediction::kSucceeds;
  } else if (verdict.starts_with(stop)) {
    // The two special kinds are looked for first, since their verdicts open with the same words as
    // an ordinary stop.
    p.kind = verdict.find("the prompt refuses") != std::string::npos ? Prediction::kRefusesCapacity
             : verdict.find(" may not fit") != std::string::npos     ? Prediction::kMayNotFit
                                                                     : Prediction::kStops;
    const std::size_t open = verdict.find('"', stop.size());
    if (open != std::string::npos) {
      // The first quoted text that is a message (a name or a capacity may come first).
      for (std::size_t at = open; at != std::string::npos;) {
        const std::size_t close = verdict.find('"', at + 1);
        if (close == std::string::npos) break;
        const std::string quoted = verdict.substr(at + 1, close - at - 1);
        if (!quoted.empty() && std::isupper(static_cast<unsigned char>(quoted[0])) &&
            quoted.find(' ') != std::string::npos) {
          p.message = quoted;
          break;
        }
        if (quoted == "Overflow") {
          p.message = quoted;
          break;
        }
        at = verdict.find('"', close + 1);
      }
    }
    if (const auto slot = numberAfter(verdict, " at slot ")) {
      // Relies on the verdict naming a field whenever it names a slot.
      p.slotAndField = {{*slot, static_cast<int>(*numberAfter(verdict, ", field "))}};
    }
  }
  p.flights = numberBefore(report, " flight record would be converted");
  if (!p.flights) p.flights = numberBefore(report, " flight records would be converted");
  // With no logbook the new one is empty, so the count is set to 0 instead of being read from a
  // sentence.
  if (report.find("LOGBOOK.DAT is missing: a conversion would make a new, empty logbook") !=
      std::string::npos) {
    p.flights = 0;
  }
  p.smallest = numberAfter(report, "the smallest capacity that keeps every flight: ");
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    // Each warning line is reduced to one of the kinds modelOf uses, so the two sets can be
    // compared directly. A line that fits no branch goes in as it stands and then shows as a
    // difference, which is how a new or reworded warning gets noticed. The branch with an empty
    // body drops known warnings that the model does not plant.
    if (!line.starts_with("  WARNING: ")) continue;
    if (line.find("look like flights") != std::string::npos ||
        line.find("looks like a flight") != std::string::npos) {
      p.warnings.insert("after end");
    } else if (line.find("the type code") != std::string::npos) {
      p.warnings.insert("type code");
    } else if (line.find("zero bytes only") != std::string::npos) {
      p.warnings.insert("zero bytes");
    } else if (line.find("not a multiple of 190") != std::string::npos) {
      p.warnings.insert("partial");
    } else if (line.find("LOGBOOK.DAT is missing") != std::string::npos ||
               line.find("(0 flight records)") != std::string::npos ||
               line.find("will NOT be converted") != std::string::npos) {
    } else {
      p.warnings.insert(line);
    }
  }
  // Searched for in the whole report, since the loop above looks at warning lines alone.
  if (report.find(" after slot ") != std::string::npos &&
      report.find("would be left out as well") != std::string::npos) {
    p.warnings.insert("deleted after end");
  }
  return p;
}

// What the conversion did.
struct Outcome {
  int status = -1;
  std::string message;  // of the failure report
  // Counts how often the prompt for the number appears, the first asking included: 1 means that
  // the capacity was taken at once, 2 or more that it was asked for again.
  std::int64_t refusals = 0;
  // Set only when the program printed its closing count, so it stays empty after a stop.
  std::optional<std::int64_t> flights;
  std::optional<std::int64_t> smallest;
  std::int64_t convertedBeforeStop = 0;  // whole "F" slots at the front of temp.DAT
  // The flights gathered before the stop could not be sent at the closing:
  // a second report, "Disk full", follows the first.
  bool fullAtClosing = false;
};

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads the result from two places: the screen output for the message, the prompts and the count,
// and the temp.DAT left in the folder for how far a stopped run got.
Outcome readOutcome(const ProgramRun& run, const fs::path& folder) {
  Outcome o;
  o.status = run.exitStatus;
  const std::size_t report = run.output.find(" in module RAZAVIV  at address ");
  if (report != std::string::npos) {
    // The message is what stands between the last line break and the marker, so "Disk full in
    // module ..." gives "Disk full".
    const std::size_t start = run.output.rfind("\r\n", report);
    o.message = run.output.substr(start + 2, report - start - 2);
    o.fullAtClosing = run.output.find("\r\nDisk full in module", report) != std::string::npos;
  }
  for (std::size_t at = run.output.find("Enter a number from"); at != std::string::npos;
       at = run.output.find("Enter a number from", at + 1)) {
    // The smallest capacity is taken from the first prompt; later ones only add to the count.
    if (o.refusals++ == 0) o.smallest = numberAfter(run.output, "Enter a number from");
  }
  o.flights = numberBefore(run.output, " Flight records converted!");
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    if (entry.path().filename().string() != "temp.DAT" || !entry.is_regular_file()) continue;
    const std::string scratch = readAll(entry.path());
    // Counts whole slots from the front and stops at the first that does not begin with F, so
    // slots not filled with a flight and an incomplete tail are left out.
    for (std::size_t at = 0; at + kRecordBytes <= scratch.size() && scratch[at] == 'F';
         at += kRecordBytes) {
      ++o.convertedBeforeStop;
    }
  }
  return o;
}

// Free blocks of the file system at `folder`.
std::int64_t freeBlocks(const fs::path& folder) {
  struct statvfs status {};
  statvfs(folder.c_str(), &status);
  return static_cast<std::int64_t>(status.f_bavail);
}

// The blocks the new files of a conversion of `c` take, on blocks of 4096.
std::int64_t blocksNeeded(const FolderCase& c, std::int64_t flights) {
  const std::int64_t slots =
      c.capacity ? std::max<std::int64_t>(std::atoll(c.capacity->c_str()), 1) : 10000;
  (void)flights;
  return (slots * static_cast<std::int64_t>(kRecordBytes) + 4095) / 4096 + 1;
}

// Lays one copy on its own disk as the case says; false when it cannot be made.
bool prepareCopy(const FolderCase& c, const fs::path& copy, std::int64_t flights) {
  fs::create_directories(copy);
  if (c.diskFreeBlocks) {
    // Starts with more room than any case needs, because what the files use can be measured only
    // once they are laid.
    if (mount("tmpfs", copy.c_str(), "tmpfs", 0, "size=64m") != 0) return false;
  }
  layCase(c, copy);
  if (c.diskFreeBlocks) {
    // 64 MB are 16384 blocks of 4096, so the difference is what this copy holds. With 10 blocks
    // used, the default capacity and a margin of -2, the disk becomes 10 + 463 = 473 blocks. The
    // lower bound of 0 keeps the new size from falling below what is in use.
    const std::int64_t used = 16384 - freeBlocks(copy);
    const std::int64_t wanted = blocksNeeded(c, flights) + *c.diskFreeBlocks;
    const std::string size =
        "size=" + std::to_string((used + std::max<std::int64_t>(wanted, 0)) * 4096);
    if (mount("tmpfs", copy.c_str(), "tmpfs", MS_REMOUNT, size.c_str()) != 0) return false;
  }
  if (c.readOnlyFolder) {
    // Permission bits do not hold root back, so the folder is made read-only by a mount. It takes
    // two calls: the bind itself ignores the read-only flag, which counts only on the remount.
    if (mount(copy.c_str(), copy.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, copy.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      return false;
    }
  }
  if (c.ordinaryUser) {
    // Open to everyone but sticky: the ordinary user may add files here, but may not remove or
    // rename those of other users.
    chmod(copy.c_str(), 01777);
    for (const char* name : {"CUSTOM.LOG", "PILOT.BLD", "LOGBOOK.DAT"}) {
      chown((copy / name).c_str(), kOrdinaryUser, kOrdinaryUser);
    }
  }
  return true;
}

void releaseCopy(const fs::path& copy) {
  // A copy can have more than one mount on it, so unmounting goes on until it fails. For a copy
  // without mounts the first call fails and the loop ends at once, which also makes this fit for
  // copies that were only half made.
  while (umount2(copy.c_str(), MNT_DETACH) == 0) {
  }
  std::error_code ignored;
  // Gives the owner full access to the folder again so that its entries can be removed.
  fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(copy, ignored);
}

// One line for each entry with its name, mode, size and the nanoseconds of its last change. lstat
// describes a link itself and not its target. The text is compared with an earlier one of the same
// folder, so a rewrite that keeps the size still shows through the time.
std::string listing(const fs::path& folder) {
  std::string state;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    struct stat status {};
    lstat(entry.path().c_str(), &status);
    state += entry.path().filename().string() + "|" + std::to_string(status.st_mode) + "|" +
             std::to_string(status.st_size) + "|" + std::to_string(status.st_mtim.tv_nsec) + "\n";
  }
  return state;
}

// Compares one folder's two runs; an empty list when they agree.
std::vector<std::string> compare(const FolderCase& c, const Model& model, const Prediction& p,
                                 const Outcome& o) {
  std::vector<std::string> differences;
  const auto differ = [&](const std::string& what) { differences.push_back(what); };
  switch (p.kind) {
    case Prediction::kNoVerdict:
      differ("the check gave no verdict");
      break;
    case Prediction::kSucceeds:
      // One asking is the ordinary course: the prompt came once and took the number.
      if (o.status != 0 || o.refusals != 1) {
        differ("the check says succeed; the conversion ended " + std::to_string(o.status) + " " +
               o.message);
      }
      break;
    case Prediction::kRefusesCapacity:
      if (o.refusals < 2) differ("the check says the prompt refuses the capacity; it was taken");
      break;
    case Prediction::kMayNotFit:
      // No promise is made within a few blocks of the limit; but a disk
      // short of the new files' own blocks is full, and must be told so.
      if (c.diskFreeBlocks && *c.diskFreeBlocks < 0) {
        differ("the disk is " + std::to_string(-*c.diskFreeBlocks) +
               " blocks short of the new files, and the check says only that they may not fit");
      }
      break;
    case Prediction::kStops:
      if (o.status == 0 || o.refusals >= 2) differ("the check says stop; the conversion did not");
      if (o.message != p.message) {
        differ("message: the check \"" + p.message + "\", the conversion \"" + o.message + "\"");
      }
      if (p.slotAndField) {
        if (!model.stop || *p.slotAndField != *model.stop) {
          differ("the stopping slot and field differ from the planted ones");
        } else if (o.convertedBeforeStop != model.stopFlight - 1 &&
                   !(o.fullAtClosing && o.convertedBeforeStop < model.stopFlight - 1)) {
          differ("the conversion stopped after " + std::to_string(o.convertedBeforeStop) +
                 " flights, not before flight " + std::to_string(model.stopFlight));
        }
      }
      break;
  }
  if (o.flights && p.flights && *o.flights != *p.flights) differ("flights");
  // The model knows the logbook alone. Where the labels or the form are missing, or the logbook is
  // empty or reached through a link, its count is not held against the check.
  if (p.flights && c.logbook && !c.slots.empty() && *p.flights != model.flights && c.labels &&
      c.form) {
    differ("flights against the model");
  }
  if (o.smallest && p.smallest && *o.smallest != *p.smallest) differ("smallest capacity");
  // Both sets must match exactly, so a warning too many counts as much as one that is missing.
  if (p.flights && c.logbook && p.warnings != model.warnings) {
    std::string shown;
    for (const std::string& w : p.warnings) shown += "[" + w + "]";
    shown += " against ";
    for (const std::string& w : model.warnings) shown += "[" + w + "]";
    differ("warnings " + shown);
  }
  return differences;
}

struct Figures {
  // Folders that were run and compared; those that could not be laid are counted in notMade
  // instead.
  int folders = 0;
  // Counts folders and not single differences; a folder with three of them adds one here and three
  // lines to its detail.
  int disagreements = 0;
  int mayNotFit = 0;
  int notMade = 0;
  std::map<std::string, int> verdicts;  // succeed, each message, capacity refused
  std::vector<std::string> details;
};

Figures runAll(const fs::path& work, bool root) {
  std::mt19937 random(20270101);
  // The fixed seed makes runs repeatable; the variable allows other folders to be tried, or a
  // failing set to be drawn again. Edge cases and random folders both come from it, in that order.
  if (const char* seed = std::getenv("LBC_CHECK_DIFFERENTIAL_SEED")) random.seed(std::stoul(seed));
  std::vector<FolderCase> cases = edgeCases(random, root);
  for (FolderCase& c : randomCases(random, root)) cases.push_back(std::move(c));
  Figures figures;
  int index = 0;
  for (const FolderCase& c : cases) {
    const fs::path checked = work / ("c" + std::to_string(index));
    const fs::path converted = work / ("v" + std::to_string(index));
    ++index;
    const Model model = modelOf(c.slots, c.partialBytes);
    // When the first copy fails the second is not attempted. Both are released all the same, which
    // does no harm to a folder that is not there.
    if (!prepareCopy(c, checked, model.flights) || !prepareCopy(c, converted, model.flights)) {
      ++figures.notMade;
      releaseCopy(checked);
      releaseCopy(converted);
      continue;
    }
    std::vector<int> locks;
    if (c.lockedFolder) {
      for (const fs::path& copy : {checked, converted}) {
        // The lock is taken on the folder itself, once for each copy, and held through both runs.
        // It belongs to this open descriptor, so a program that opens the folder for itself meets
        // it as another's lock.
        locks.push_back(open(copy.c_str(), O_RDONLY | O_DIRECTORY));
        flock(locks.back(), LOCK_EX);
      }
    }
    // Shared by both runs, so that they have the same size limit and user; between them the folder
    // and the typed input change.
    testing::ProgramRunOptions options;
    options.fileSizeLimit = c.fileSizeLimit;
    if (c.ordinaryUser) options.user = kOrdinaryUser;
    options.folder = checked;
    std::vector<std::string> arguments{"--check"};
    if (c.capacity) arguments = {"--check", "--capacity", *c.capacity};
    const std::string before = listing(checked);
    const ProgramRun check = testing::runProgramRedirected(options, {arguments, {}});
    options.folder = converted;
    // The same capacity as the check was given, now as keys. Without one there is just the Enter,
    // which takes the default.
    options.input = "y\r0\r" + c.capacity.value_or("") + "\rk";
    const ProgramRun conversion = testing::runProgramRedirected(options);
    for (const int lock : locks) close(lock);
    const Prediction prediction = readPrediction(check.output);
    const Outcome outcome = readOutcome(conversion, converted);
    std::vector<std::string> differences = compare(c, model, prediction, outcome);
    // The conversion has run by now too, but in the other copy, so a difference here comes from
    // the check.
    if (listing(checked) != before) differences.push_back("the check changed its folder");
    if (check.errors != "") differences.push_back("the check wrote errors: " + check.errors);
    ++figures.folders;
    if (prediction.kind == Prediction::kMayNotFit) ++figures.mayNotFit;
    // Stops are counted under their message, so the printed line shows which failures the folders
    // really brought about.
    ++figures.verdicts[prediction.kind == Prediction::kSucceeds          ? "succeed"
                       : prediction.kind == Prediction::kRefusesCapacity ? "capacity asked again"
                       : prediction.kind == Prediction::kMayNotFit       ? "may not fit"
                       : prediction.kind == Prediction::kStops           ? prediction.message
                                                                         : "no verdict"];
    if (!differences.empty()) {
      ++figures.disagreements;
      std::string detail = c.name + ":";
      for (const std::string& d : differences) detail += "\n    " + d;
      const std::size_t verdict = check.output.rfind("\nA conversion would");
      if (verdict != std::string::npos)
        detail += "\n    check: " + check.output.substr(verdict + 1);
      detail +=
          "    conversion: status " + std::to_string(conversion.exitStatus) + " " + outcome.message;
      figures.details.push_back(detail);
    }
    releaseCopy(checked);
    releaseCopy(converted);
  }
  return figures;
}

TEST(CheckDifferential, TheCheckForetellsEveryConversion) {
  ScratchFolder work;
  ScratchFolder results;
  const bool root = geteuid() == 0;
  if (root) fs::permissions(work.path(), fs::perms::all);  // the ordinary user's runs reach it
  // In a child with its own mount namespace, so that the small disks go
  // with it whatever happens.
  const pid_t child = fork();
  if (child == 0) {
    // Making every mount private keeps the small disks from spreading to the parent's namespace.
    // If any of the three steps fails, runAll is told that it has no root and leaves out the cases
    // that need it.
    const bool mounts = root && unshare(CLONE_NEWNS) == 0 &&
                        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    const Figures figures = runAll(work.path(), mounts);
    // The child hands its results over in a file, because what it holds in memory is lost to the
    // parent. First line the five figures, second the verdicts, then the details.
    std::ofstream out(results.path() / "figures");
    out << figures.folders << " " << figures.disagreements << " " << figures.mayNotFit << " "
        << figures.notMade << " " << (mounts ? 1 : 0) << "\n";
    for (const auto& [verdict, count] : figures.verdicts)
      out << "  " << count << " " << verdict << ";";
    out << "\n";
    for (const std::string& detail : figures.details) out << detail << "\n";
    out.close();
    // Leaves without running destructors: the two scratch folders belong to the parent, which
    // still has to read the figures. This is also why the file is closed by hand just before.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // An exception or a crash in the child ends up here, before the figures are read.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(results.path() / "figures");
  int folders = 0, disagreements = 0, mayNotFit = 0, notMade = 0, mounts = 0;
  in >> folders >> disagreements >> mayNotFit >> notMade >> mounts;
  std::string verdicts;
  // The first call only takes the rest of the line the figures stood on; the second reads the
  // verdicts.
  std::getline(in, verdicts);
  std::getline(in, verdicts);
  const std::string details{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::cout << "[ FIGURES  ] " << folders << " folders, " << disagreements << " disagreements, "
            << mayNotFit << " said may not fit, " << notMade << " not made here"
            << (mounts ? "" : " (no small disks: no mount namespace)") << "\n"
            << "[ VERDICTS ]" << verdicts << "\n";
  // Guards against a run that agrees because hardly anything was compared: folders that could not
  // be laid do not count towards it.
  EXPECT_GE(folders, 300);
  EXPECT_EQ(disagreements, 0) << details;
}

}  // namespace
}  // namespace lbc
