// Reading text items: the bytes of an item are first collected from the file
// by the quote, comma and line-end rules, then trimmed.
#include "datafiles/label_file.h"

#include <new>

#include "core/open_files.h"
#include "datafiles/open_data_file.h"
#include "platform/files.h"

namespace lbc {

class TextInputFile::State final : public OpenDataFile {
 public:
  void closeOut(CallSite site) override { file.close(site); }

  // The next byte of data, or -1 at the end of data; consumes nothing.
  int peek(CallSite site) {
    if (ended) return -1;
    if (position == length) {
      length = file.readNext(buffer, site);
      position = 0;
      if (length == 0) {
        ended = true;
        return -1;
      }
    }
    if (buffer[position] == kEndOfDataByte) {
      ended = true;  // nothing after it is ever read
      return -1;
    }
    return buffer[position];
  }
  void advance() { ++position; }
  int next(CallSite site) {
    const int byte = peek(site);
    if (byte >= 0) advance();
    return byte;
  }

  std::array<std::uint8_t, kTextBufferSize> buffer{};
  std::size_t length = 0;
  std::size_t position = 0;
  bool ended = false;
};

namespace {

constexpr int kBlank = 0x20;
constexpr int kTab = 0x09;
constexpr int kComma = 0x2C;
constexpr int kQuote = 0x22;
constexpr int kCr = 0x0D;
constexpr int kLf = 0x0A;

void collect(Text& bytes, int byte, CallSite site) {
  if (bytes.size() >= kMaxTextItemLength) raiseFatalError(kOutOfStringSpace, site);
  try {
    bytes.push_back(static_cast<char>(byte));
  } catch (const std::bad_alloc&) {
    raiseFatalError(kOutOfStringSpace, site);
  }
}

// A quoted item: the bytes between its quotes. Otherwise the bytes without
// leading blanks, tabs and LFs and without trailing blanks.
Text trimItem(const Text& bytes) {
  std::size_t start = 0;
  while (start < bytes.size() &&
         (bytes[start] == kBlank || bytes[start] == kTab || bytes[start] == kLf)) {
    ++start;
  }
  if (start < bytes.size() && bytes[start] == kQuote) {
    const std::size_t close = bytes.find(static_cast<char>(kQuote), start + 1);
    const std::size_t end = close == Text::npos ? bytes.size() : close;
    return bytes.substr(start + 1, end - start - 1);
  }
  std::size_t end = bytes.size();
  while (end > start && bytes[end - 1] == kBlank) --end;
  return bytes.substr(start, end - start);
}

}  // namespace

TextInputFile::TextInputFile(std::shared_ptr<State> state) : FileHandle(std::move(state)) {}

bool TextInputFile::atEndOfData(CallSite site) { return openAs<State>(site).peek(site) < 0; }

Text TextInputFile::readTextItem(CallSite site) {
  State& in = openAs<State>(site);
  int byte = in.peek(site);
  while (byte == kBlank) {
    in.advance();
    byte = in.peek(site);
  }
  if (byte < 0) raiseFatalError(kInputPastEndOfFile, site);

  Text bytes;
  bool endedByCr = false;
  if (byte == kQuote) {
    in.advance();
    collect(bytes, kQuote, site);
    bool closed = false;
    while ((byte = in.next(site)) >= 0) {
      if (byte == kQuote) {
        closed = true;
        break;
      }
      if (byte != 0) collect(bytes, byte, site);
    }
    if (closed) {
      while ((byte = in.peek(site)) == kBlank) in.advance();
      if (byte == kComma) {
        in.advance();
      } else if (byte == kCr) {
        in.advance();
        endedByCr = true;
      }  // any other byte starts the next item
    }
  } else {
    bool afterDroppedLf = false;
    while ((byte = in.next(site)) >= 0) {
      if (byte == kComma) break;
      if (byte == kLf) {
        afterDroppedLf = true;
      } else if (byte == kCr) {
        if (!afterDroppedLf) {
          endedByCr = true;
          break;
        }
        afterDroppedLf = false;  // a CR after LFs is dropped with them
      } else if (byte != 0) {
        afterDroppedLf = false;
        collect(bytes, byte, site);
      }
    }
  }
  if (endedByCr && in.peek(site) == kLf) in.advance();
  return trimItem(bytes);
}

TextInputFile openTextInput(std::string_view name, CallSite site) {
  return TextInputFile(openDataFile<TextInputFile::State>(name, OpenMode::kReadThroughLinks, site));
}

RowLabels readRowLabels(CallSite site) {
  RowLabels labels{};
  TextInputFile file = openTextInput(kLabelFileName, site);
  if (!file.atEndOfData(site)) {
    for (Text& label : labels) {
      label = file.readTextItem(site);
      file.readTextItem(site);  // the item after each label is not used
    }
    file.readTextItem(site);  // item 13
  }
  file.close(site);
  return labels;
}

}  // namespace lbc
