// What the platform files share, inside the exchange room: a system error in Spanish
// and, on Windows, wide text as UTF-8.
#pragma once

#include <string>
#include <system_error>

#include "exchange/SystemErrorText.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace travalen::platform {

#ifdef _WIN32

// A GetLastError code in Spanish, whatever language Windows speaks.
inline std::string ErrorText(DWORD code) {
  return SystemErrorText(std::error_code(static_cast<int>(code), std::system_category()));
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

// An errno code in Spanish.
inline std::string ErrorText(int code) {
  return SystemErrorText(std::error_code(code, std::generic_category()));
}

#endif

}  // namespace travalen::platform
