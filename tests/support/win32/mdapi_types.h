#pragma once
// The plug-in interface as the integration tests, playing the host, call it:
// the records and entry points are the stand-in host's; the read-back entry
// points of OrvaneTTX_testing.dll are the tests' own.

#include <windows.h>

#include "host/win32/plugin.h"

namespace mdapi {

using host::win32::ChannelChangeFn;
using host::win32::ChannelExtra;
using host::win32::ChannelRecord;
using host::win32::FilterCallbackFn;
using host::win32::MenuSelectFn;
using host::win32::NoArgumentFn;
using host::win32::SendNameFn;
using host::win32::StartFn;

using CopyPageSlotFn = int(__cdecl*)(int, int, unsigned char*);
using HeaderClockFn = int(__cdecl*)(unsigned char*);
using ViewerStateFn = int(__cdecl*)(int*, int*, int*);
using ClickMenuItemFn = int(__cdecl*)(const wchar_t*);

}  // namespace mdapi
