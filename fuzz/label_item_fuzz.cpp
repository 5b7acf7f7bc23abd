// Fuzz target of the label file reader: any bytes as CUSTOM.LOG, read item
// by item until "Input past end of file", then as the six row labels.
// Invariants: each item consumes at least one byte and the items together
// hold no more bytes than the data before the end-of-data byte, an item
// holds no zero byte and no 0x1A, only the end of data stops the items, the
// row labels are items 1, 3, ..., 11, and afterwards no file is open. The
// file is served from memory.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/open_files.h"
#include "datafiles/label_file.h"
#include "fuzz_support.h"

namespace {

using lbc::fuzzing::require;

constexpr std::size_t kItemsOfTheRowLabels = 13;

// Every item of the file, in order, up to the end of its data.
std::vector<lbc::Text> allItems(std::size_t dataLength) {
  std::vector<lbc::Text> items;
  lbc::TextInputFile file = lbc::openTextInput(lbc::kLabelFileName);
  std::size_t itemBytes = 0;
  for (;;) {
    const bool atEnd = file.atEndOfData();
    try {
      lbc::Text item = file.readTextItem();
      require(!atEnd, "an item is read after the end of data");
      itemBytes += item.size();
      require(itemBytes <= dataLength, "the items hold more bytes than the data");
      require(item.find('\0') == lbc::Text::npos, "an item holds a zero byte");
      require(item.find(static_cast<char>(lbc::kEndOfDataByte)) == lbc::Text::npos,
              "an item holds the end-of-data byte");
      items.push_back(std::move(item));
      require(items.size() <= dataLength, "an item consumed no byte");
    } catch (const lbc::ProgramStop& stop) {
      require(stop.errorNumber() == lbc::kInputPastEndOfFile,
              "reading an item fails only at the end of data");
      break;
    }
  }
  require(file.atEndOfData(), "the failed item leaves the file at its end of data");
  file.close();
  return items;
}

void checkRowLabels(std::string_view data, const std::vector<lbc::Text>& items) {
  lbc::RowLabels labels{};
  int error = 0;
  try {
    labels = lbc::readRowLabels();
  } catch (const lbc::ProgramStop& stop) {
    error = stop.errorNumber();
    require(lbc::anyOpenFile(), "the label file stays open for the failure report");
    lbc::closeFirstOpenFile();
  }
  const bool emptyData = data.empty() || data.front() == static_cast<char>(lbc::kEndOfDataByte);
  if (!emptyData && items.size() < kItemsOfTheRowLabels) {
    require(error == lbc::kInputPastEndOfFile, "a short label file fails at its missing item");
    return;
  }
  require(error == 0, "a label file of thirteen items gives its labels");
  for (std::size_t row = 0; row < labels.size(); ++row) {
    require(labels[row] == (emptyData ? lbc::Text{} : items[2 * row]),
            "the row labels are items 1, 3, 5, 7, 9 and 11");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view data = lbc::fuzzing::bytesOf(bytes, size);
  const lbc::fuzzing::ServedInput served(lbc::kLabelFileName, data);
  const std::size_t dataLength =
      std::min(data.find(static_cast<char>(lbc::kEndOfDataByte)), data.size());
  const std::vector<lbc::Text> items = allItems(dataLength);
  checkRowLabels(data, items);
  require(!lbc::anyOpenFile(), "no file is left on the list of open files");
  return 0;
}
