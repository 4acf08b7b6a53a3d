#include "viewer/page_export.h"

#include <algorithm>

#include "shared/filter_control.h"
#include "render/page_text.h"

namespace viewer {
namespace {

constexpr int kBitmapWaitMs = 500;
constexpr wchar_t kViewerWindowClass[] = L"TOrvaneTeletext";

bool FileNameCanHold(wchar_t c) {
  if (c < 0x20 || c == 0x7F) return false;
  constexpr std::wstring_view kReserved = L"\\/:*?\"<>|";
  return kReserved.find(c) == std::wstring_view::npos;
}

std::wstring TwoDigits(int value) {
  return {static_cast<wchar_t>(L'0' + value / 10 % 10), static_cast<wchar_t>(L'0' + value % 10)};
}

bool EnsureExportFolder(ui::Platform& platform, std::wstring& folder) {
  folder = ExportFolder(platform);
  std::wstring reason;
  if (ui::CreateFolders(platform, folder, reason)) return true;
  platform.ShowMessage(CannotCreateFolderMessage(folder, reason));
  return false;
}

}  // namespace

std::wstring ExportFolder(const ui::Platform& platform) {
  return platform.ExecutableFolder() + L"\\" + kExportFolderName;
}

std::wstring SafeChannelName(const ui::Platform& platform, std::span<const uint8_t> channel_name) {
  const size_t limit = std::min(channel_name.size(), shared::kChannelNameSize);
  size_t length = 0;
  while (length < limit && channel_name[length] != 0) ++length;
  std::wstring name = platform.FromAnsi(
      std::string_view(reinterpret_cast<const char*>(channel_name.data()), length));
  // Checked after the conversion: a multi-byte code page can yield a separator.
  for (wchar_t& c : name) {
    if (!FileNameCanHold(c)) c = L'_';
  }
  return name;
}

std::wstring ExportFileName(const ui::Platform& platform, std::span<const uint8_t> channel_name,
                            const ui::LocalDateTime& when, std::wstring_view extension) {
  std::wstring year = std::to_wstring(when.year);
  while (year.size() < 4) year.insert(year.begin(), L'0');
  return ExportFolder(platform) + L"\\" + SafeChannelName(platform, channel_name) + L"_ " + year +
         L"_" + TwoDigits(when.month) + L"_" + TwoDigits(when.day) + L"_" + TwoDigits(when.hour) +
         L"_" + TwoDigits(when.minute) + L"_" + TwoDigits(when.second) + std::wstring(extension);
}

std::wstring CannotCreateFolderMessage(const std::wstring& path, const std::wstring& reason) {
  return L"Unable to create directory \"" + path + L"\". " + reason;
}

std::wstring CannotCreateFileMessage(const std::wstring& path, const std::wstring& reason) {
  return L"Cannot create file \"" + path + L"\". " + reason;
}

bool SavePageText(ui::Platform& platform, std::span<const uint8_t> channel_name,
                  const render::DisplayPage& page, std::string_view language_code, bool with_row_24) {
  std::wstring folder;
  if (!EnsureExportFolder(platform, folder)) return false;
  const std::wstring path = ExportFileName(platform, channel_name, platform.Now(), L".txt");
  const auto bytes = render::ExportText(render::BuildExportRows(page), language_code, platform, with_row_24);
  std::wstring reason;
  if (platform.WriteFile(path, bytes, reason)) return true;
  platform.ShowMessage(CannotCreateFileMessage(path, reason));
  return false;
}

bool SavePageBitmap(ui::Platform& platform, std::span<const uint8_t> channel_name,
                    const SaveBitmapFunction& save_bitmap) {
  if (!platform.TopLevelWindowExists(kViewerWindowClass)) return false;
  // Lets the menu that asked for the save disappear from the image first.
  platform.Sleep(kBitmapWaitMs);
  std::wstring folder;
  if (!EnsureExportFolder(platform, folder)) return false;
  const std::wstring path = ExportFileName(platform, channel_name, platform.Now(), L".bmp");
  std::wstring reason;
  if (save_bitmap(path, reason)) return true;
  platform.ShowMessage(CannotCreateFileMessage(path, reason));
  return false;
}

}  // namespace viewer
