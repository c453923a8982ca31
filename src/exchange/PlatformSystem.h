// What the platform files share, inside the exchange room: the system's words for an error
// and, on Windows, wide text as UTF-8.
#pragma once

#include <string>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace travalen::platform {

#ifdef _WIN32

// Windows' text for a GetLastError code, in the user's language.
inline std::string ErrorText(DWORD code) {
  return std::system_category().message(static_cast<int>(code));
}

// A NUL-terminated wide text as UTF-8.
inline std::string WideToUtf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size) - 1);  // without the terminating zero
  return out;
}

#else

// errno's text.
inline std::string ErrorText(int code) { return std::generic_category().message(code); }

#endif

}  // namespace travalen::platform
