// UTF-8 to UTF-16 and back, for the wide-character calls of Win32.
#pragma once

#include <string>
#include <string_view>

namespace lbc {

std::wstring toWide(std::string_view utf8);
std::string fromWide(std::wstring_view utf16);

}  // namespace lbc
