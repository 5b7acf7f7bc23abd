// Closed standard streams over Win32: a standard handle that is missing, or
// a C runtime descriptor 0 to 2 with no handle behind it, gets the NUL
// device, both as the descriptor and as the process's standard handle.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/os_parts.h"

namespace lbc {

namespace {
constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
}  // namespace

bool standardStreamIsClosed(int descriptor) {
  const HANDLE handle = GetStdHandle(kStandardHandles[descriptor]);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE || _get_osfhandle(descriptor) < 0;
}

void openNullOnStandardStream(int descriptor) {
  const int opened = _open("NUL", (descriptor == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
  if (opened < 0) return;
  if (opened != descriptor) {
    _dup2(opened, descriptor);
    _close(opened);
  }
  SetStdHandle(kStandardHandles[descriptor], reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
}

}  // namespace lbc
