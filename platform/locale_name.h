// Pure: the character set a locale's name says, for a locale that is set but
// not installed, so that setlocale refuses it.
#pragma once

namespace lbc {

// Whether the first of LC_ALL, LC_CTYPE and LANG that is set (and not empty)
// names UTF-8 ("UTF-8" or "utf8", in any case), as other terminal programs
// read it when the system has no such locale. Null: not set.
bool localeNameSaysUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace lbc
