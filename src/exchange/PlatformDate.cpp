// The moment of a run as the import document's "fecha".
#include <ctime>
#include <string>

#include "exchange/Platform.h"
#include "exchange/PlatformSystem.h"
#include "exchange/Text8.h"

namespace travalen {

#ifdef _WIN32

std::string NowAsFecha() {
  // The user's short date and long time, as the regional settings give them.
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[128] = {};
  wchar_t time[128] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 128);
  // The core keeps its texts as Windows-1252, converted by our own table as everywhere.
  return Utf8ToCp1252(platform::WideToUtf8((std::wstring(date) + L" " + time).c_str()));
}

#else

std::string NowAsFecha() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[64] = {};
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
  return text;
}

#endif

}  // namespace travalen
