// show-source PICTURE.bmp [ORDERS] [PAGES]: shows the source's dialog for a few seconds and saves what it looks like.
// PAGES, comma-separated page ids, are expanded; the settings list is then pictured page by page as it scrolls, into
// PICTURE-1.bmp, PICTURE-2.bmp and so on.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/windows/simulated_machine.h"
#include "twain/protocol.h"

using namespace orvex::twain;

namespace {

using DsEntryProc = uint16_t(WINAPI*)(Identity*, uint32_t, uint16_t, uint16_t, void*);

// Keeps the dialog alive while time passes, since its windows belong to this thread and paint and
// run their timers only when messages are dispatched. The wait wakes at least every 20 ms to look
// at the clock, and the inner loop empties the queue because the wait does not return again for
// messages it has already reported.
void Pump(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  while (GetTickCount() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// Copies the window's rectangle from the screen, not from the window itself, so whatever covers
// the dialog is in the picture too.
bool Save(HWND window, const char* path) {
  RECT box;
  GetWindowRect(window, &box);
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
  // The positive height asks for rows from the bottom up, the usual order in a BMP file.
  BITMAPINFOHEADER header{sizeof header, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes, and (2424 + 31) / 32
  // * 4 gives 304.
  const size_t stride = ((width * 24 + 31) / 32) * 4;
  std::vector<uint8_t> pixels(stride * height);
  GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  // The pixels start at byte 54, after 14 bytes of file header and 40 of info header, as 24-bit
  // images need no colour table.
  BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(54 + pixels.size()), 0, 0, 54};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // False when the file could not be opened or a write failed.
  return static_cast<bool>(out);
}

}  // namespace

/// Remembers the pages as expanded, as the settings list stores them.
void Expand(const std::string& pages) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Quellik\\twain", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  size_t start = 0;
  while (start < pages.size()) {
    // Without a further comma, `find` gives `npos`, which `min` turns into the end of the text.
    // For "A,B" the pages are [0, 1) and [2, 3), and then `start` becomes 4 and ends the loop.
    const size_t end = std::min(pages.find(',', start), pages.size());
    // The page id "IDD_COLOR" becomes the value name "IDD_COLORSHOW".
    const std::string page = pages.substr(start, end - start) + "SHOW";
    const std::wstring name(page.begin(), page.end());
    const DWORD on = 1;
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    start = end + 1;
  }
  RegCloseKey(key);
}

int Show(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: show-source PICTURE.bmp [ORDERS] [PAGES]\n");
    return 2;
  }
  // The flags must be stored before the source is enabled below, because the dialog takes them up
  // when it is created.
  if (argc > 3) Expand(argv[3]);
  // Declared at this level so that the simulated devices stay attached until the function returns.
  // Refused orders throw, which `main` reports.
  const orvex::SimulatedMachine machine(argc > 2 ? argv[2] : "usb 1388");
  LoadLibraryW(L"twaindsm.dll");
  const auto entry = reinterpret_cast<DsEntryProc>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"orvex_twain.ds"), "DS_Entry")));
  if (!entry) return 1;
  Identity app{};
  app.id = 1;
  app.protocolMajor = 2;
  Identity source{};
  UserInterface ui{1, 0, nullptr};
  // The source must be opened before it can be enabled, and the end of this function undoes the
  // two steps in reverse order.
  if (entry(&app, kDgControl, kDatIdentity, kMsgOpenDs, &source) != kRcSuccess) return 1;
  if (entry(&app, kDgControl, kDatUserInterface, kMsgEnableDs, &ui) != kRcSuccess) return 1;
  HWND dialog = FindWindowW(nullptr, L"TWAIN");
  Pump(3000);
  bool saved = dialog && Save(dialog, argv[1]);
  const HWND pane = dialog ? FindWindowExW(dialog, nullptr, L"OrvexTaskPane", nullptr) : nullptr;
  // Extra pictures are made only when PAGES was given, and at most nine of them. A failed save
  // ends the loop and the exit code becomes 1.
  for (int picture = 1; argc > 3 && pane && saved && picture < 10; ++picture) {
    const int before = GetScrollPos(pane, SB_VERT);
    SendMessageW(pane, WM_VSCROLL, SB_PAGEDOWN, 0);
    Pump(300);
    // A position that did not move means that the list is at its end, or has nothing to scroll,
    // and another picture would repeat the last one.
    if (GetScrollPos(pane, SB_VERT) == before) break;
    // The number is added to the whole first argument: "out.bmp" is followed by "out.bmp-1.bmp".
    const std::string path = std::string(argv[1]) + "-" + std::to_string(picture) + ".bmp";
    saved = Save(dialog, path.c_str());
  }
  entry(&app, kDgControl, kDatUserInterface, kMsgDisableDs, &ui);
  entry(&app, kDgControl, kDatIdentity, kMsgCloseDs, nullptr);
  return saved ? 0 : 1;
}

int main(int argc, char** argv) {
  try {
    return Show(argc, argv);
  } catch (const std::exception& problem) {
    std::fprintf(stderr, "show-source: %s\n", problem.what());
    return 1;
  }
}
