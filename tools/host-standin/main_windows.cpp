// host-standin for Windows: plays the timetable program's side of the launch protocol with a
// plain Win32 window, as the timetable program does.
//
//   host-standin TRAVALEN.EXE JOB [WIDTHxHEIGHT]
//
// Opens a window of its own, prints its handle in hexadecimal ("window 1E0062"), launches
// `TRAVALEN.EXE JOB <handle>`, keeps its window answering while travalen runs, and looks at
// its own child windows meanwhile: "embedded yes" as soon as one of them belongs to
// travalen's process ("embedded no" at the end when none ever did). When travalen has
// ended it prints where travalen's window last was in the host's client area ("child
// 688x520+106+20", when there was one) and what travalen reported in Velmora.ini beside
// itself ("Transformado=1", or "Transformado=" when nothing was written). Exit code:
// travalen's.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "exchange/IniFile.h"
#include "exchange/Platform.h"

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kClassName[] = L"TravalenHostStandin";
constexpr wchar_t kCaption[] = L"Velmora stand-in: the window travalen is launched into";

int Usage() {
  std::cerr << "usage: host-standin TRAVALEN.EXE JOB [WIDTHxHEIGHT]\n";
  return 2;
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      HBRUSH background = CreateSolidBrush(RGB(60, 72, 88));
      FillRect(dc, &client, background);
      DeleteObject(background);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      RECT text = client;
      text.left += 8;
      text.top += 6;
      DrawTextW(dc, kCaption, -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

struct ChildSearch {
  DWORD process = 0;
  HWND found = nullptr;
};

BOOL CALLBACK FindChildOf(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(child, &owner);
  if (owner == search->process) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

// Quoted as CommandLineToArgvW reads it back: backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = travalen::Utf8Arguments(argc, argv);
  if (arguments.size() < 3 || arguments.size() > 4) return Usage();
  std::error_code error;
  const fs::path travalenExe = fs::absolute(travalen::PathFromUtf8(arguments[1]), error);
  if (error) return Usage();
  const std::wstring job = travalen::PathFromUtf8(arguments[2]).wstring();
  int width = 720;
  int height = 360;
  if (arguments.size() == 4 && std::sscanf(arguments[3].c_str(), "%dx%d", &width, &height) != 2) {
    return Usage();
  }

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassW(&windowClass)) {
    std::cerr << "host-standin: cannot register the window class\n";
    return 1;
  }
  // The client area is the size asked for, as the timetable program's panel is.
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND host = CreateWindowW(kClassName, L"Velmora (stand-in host)",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (!host) {
    std::cerr << "host-standin: cannot create the window\n";
    return 1;
  }
  ShowWindow(host, SW_SHOW);
  UpdateWindow(host);

  wchar_t handleText[32];
  std::swprintf(handleText, 32, L"%llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(host)));
  std::wcout << L"window " << handleText << std::endl;

  std::wstring commandLine =
      Quoted(travalenExe.wstring()) + L" " + Quoted(job) + L" " + std::wstring(handleText);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(travalenExe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      travalenExe.parent_path().c_str(), &startup, &process)) {
    std::cerr << "host-standin: cannot start " << travalen::PathUtf8(travalenExe) << " (error "
              << GetLastError() << ")\n";
    return 1;
  }
  CloseHandle(process.hThread);

  // The window keeps answering while travalen runs, as the host's does; between messages
  // we look for travalen's window among our children.
  bool embedded = false;
  RECT lastPlace{};
  for (;;) {
    const DWORD wake = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT);
    if (wake == WAIT_OBJECT_0) break;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    ChildSearch search{process.dwProcessId, nullptr};
    EnumChildWindows(host, FindChildOf, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      if (!embedded) std::cout << "embedded yes" << std::endl;
      embedded = true;
      // Where it is now, in the host's client coordinates.
      RECT place;
      if (GetWindowRect(search.found, &place)) {
        MapWindowPoints(HWND_DESKTOP, host, reinterpret_cast<POINT*>(&place), 2);
        lastPlace = place;
      }
    }
  }
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  if (embedded) {
    std::cout << "child " << lastPlace.right - lastPlace.left << 'x'
              << lastPlace.bottom - lastPlace.top << '+' << lastPlace.left << '+' << lastPlace.top
              << std::endl;
  } else {
    std::cout << "embedded no" << std::endl;
  }

  const auto value = travalen::ReadIniValue(travalenExe.parent_path() / "Velmora.ini",
                                            "Transformadores", "Transformado");
  std::cout << "Transformado=" << value.value_or("") << std::endl;
  DestroyWindow(host);
  return static_cast<int>(exitCode);
}
