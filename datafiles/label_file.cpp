// Reading text items: the bytes of an item are first collected from the file
// by the quote, comma and line-end rules, then trimmed. The bytes between
// the ones those rules look at are taken as whole runs of the buffer.
#include "datafiles/label_file.h"

#include <cstring>
#include <new>
#include <span>

#include "core/open_files.h"
#include "datafiles/open_data_file.h"
#include "platform/files.h"

namespace lbc {

namespace {

// The bytes of a text file, read through its buffer up to the end of data.
// A plain object apart from the open file, so that reading a byte is no more
// than a look at the buffer.
class TextBytes {
 public:
  explicit TextBytes(SystemFile& file) : file_(file) {}
  TextBytes(const TextBytes&) = delete;
  TextBytes& operator=(const TextBytes&) = delete;

  // The next byte of data, or -1 at the end of data; consumes nothing.
  int peek(CallSite site) {
    if (next_ == end_ && !fill(site)) return -1;
    return *next_;
  }
  void advance() { ++next_; }
  int next(CallSite site) {
    const int byte = peek(site);
    if (byte >= 0) advance();
    return byte;
  }
  // Consumes the bytes from here to the end of the buffer that are none of
  // `stops` and not zero, and gives them.
  std::string_view takeRun(const char* stops) {
    const char* run = reinterpret_cast<const char*>(next_);
    const std::size_t runLength = std::strcspn(run, stops);
    next_ += runLength;
    return {run, runLength};
  }

 private:
  // Reads the next buffer; false at the end of data. The end-of-data byte
  // is looked for once a buffer: nothing after it is ever read.
  bool fill(CallSite site) {
    if (endInBuffer_) return false;
    const std::size_t length = file_.readNext(std::span(buffer_).first(kTextBufferSize), site);
    auto* const endOfData =
        static_cast<std::uint8_t*>(std::memchr(buffer_.data(), kEndOfDataByte, length));
    endInBuffer_ = length == 0 || endOfData != nullptr;
    next_ = buffer_.data();
    end_ = endOfData != nullptr ? endOfData : buffer_.data() + length;
    *end_ = 0;  // ends every run
    return next_ != end_;
  }

  SystemFile& file_;
  // One byte more than a read, for the zero that ends the runs.
  std::array<std::uint8_t, kTextBufferSize + 1> buffer_{};
  std::uint8_t* next_ = buffer_.data();
  std::uint8_t* end_ = buffer_.data();
  bool endInBuffer_ = false;  // no more reads
};

}  // namespace

class TextInputFile::State final : public OpenDataFile {
 public:
  void closeOut(CallSite site) override { file.close(site); }

  TextBytes bytes{file};
};

namespace {

constexpr int kBlank = 0x20;
constexpr int kTab = 0x09;
constexpr int kComma = 0x2C;
constexpr int kQuote = 0x22;
constexpr int kCr = 0x0D;
constexpr int kLf = 0x0A;

// The zero byte, which no item keeps, ends every run too.
constexpr const char* kQuotedRunStops = "\"";
constexpr const char* kUnquotedRunStops = ",\n\r";

void collect(Text& bytes, std::string_view more, CallSite site) {
  if (more.size() > kMaxTextItemLength - bytes.size()) raiseFatalError(kOutOfStringSpace, site);
  try {
    bytes.append(more);
  } catch (const std::bad_alloc&) {
    raiseFatalError(kOutOfStringSpace, site);
  }
}
void collect(Text& bytes, int byte, CallSite site) {
  const char one = static_cast<char>(byte);
  collect(bytes, std::string_view(&one, 1), site);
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

bool TextInputFile::atEndOfData(CallSite site) { return openAs<State>(site).bytes.peek(site) < 0; }

Text TextInputFile::readTextItem(CallSite site) {
  TextBytes& in = openAs<State>(site).bytes;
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
    for (;;) {
      collect(bytes, in.takeRun(kQuotedRunStops), site);
      if ((byte = in.next(site)) < 0) break;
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
    for (;;) {
      const std::string_view run = in.takeRun(kUnquotedRunStops);
      if (!run.empty()) {
        afterDroppedLf = false;
        collect(bytes, run, site);
      }
      if ((byte = in.next(site)) < 0) break;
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
