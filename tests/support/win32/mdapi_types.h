#pragma once
// The plug-in interface as the integration tests, playing the host, call it:
// the records passed by value and the entry points' types (C calling convention).

#include <windows.h>

namespace mdapi {

struct ChannelRecord {
  unsigned char bytes[1128];  // the name at 0, the teletext PID at 114
};
struct ChannelExtra {
  unsigned char bytes[39];  // passed in a 40-byte stack slot
};

using SendNameFn = void(__cdecl*)(char*);
using StartFn = void(__cdecl*)(HINSTANCE, HWND, BOOL, int, char*, char*, int*);
using MenuSelectFn = void(__cdecl*)(UINT);
using ChannelChangeFn = void(__cdecl*)(ChannelRecord, ChannelExtra);
using NoArgumentFn = void(__cdecl*)();
using FilterCallbackFn = void(__cdecl*)(DWORD, int, const unsigned char*);

// The read-back entry points of OrvaneTTX_testing.dll.
using CopyPageSlotFn = int(__cdecl*)(int, int, unsigned char*);
using HeaderClockFn = int(__cdecl*)(unsigned char*);
using ViewerStateFn = int(__cdecl*)(int*, int*, int*);
using ClickMenuItemFn = int(__cdecl*)(const wchar_t*);

}  // namespace mdapi
