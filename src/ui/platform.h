#pragma once
// What the forms need from the system besides windows and drawing: the
// host's folder, files, the local clock, the user's time format, the ANSI
// code page, message boxes, finding windows and the shell. One real
// implementation (ui/win32) and one for tests (ui/headless).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct LocalDateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// The user's locale time settings that text-to-time conversion follows.
struct TimeFormat {
  std::wstring separator = L":";
  std::wstring am = L"AM";
  std::wstring pm = L"PM";
};

// UTF-16 to the active ANSI code page, default conversion settings: all the
// text export asks of the system.
class TextEncoder {
 public:
  virtual std::string ToAnsi(std::wstring_view text) const = 0;

 protected:
  ~TextEncoder() = default;
};

class Platform : public TextEncoder {
 public:
  virtual ~Platform() = default;

  // The folder of the host application's executable, without a trailing separator.
  virtual std::wstring ExecutableFolder() const = 0;
  virtual bool FolderExists(const std::wstring& path) const = 0;
  // One level. On failure, error receives the system's reason.
  virtual bool CreateFolder(const std::wstring& path, std::wstring& error) = 0;
  // Creates or replaces the file with these bytes.
  virtual bool WriteFile(const std::wstring& path, const std::vector<uint8_t>& bytes,
                         std::wstring& error) = 0;

  virtual LocalDateTime Now() const = 0;
  // False when the system refuses (no right to change the time).
  virtual bool SetLocalTime(const LocalDateTime& time) = 0;
  virtual TimeFormat LocaleTimeFormat() const = 0;

  // The active ANSI code page to UTF-16, default conversion settings; ToAnsi
  // is the other way.
  virtual std::wstring FromAnsi(std::string_view text) const = 0;

  virtual void ShowMessage(const std::wstring& text) = 0;  // modal
  virtual bool TopLevelWindowExists(const std::wstring& class_name) const = 0;
  virtual void Sleep(int milliseconds) = 0;
  virtual void ShellOpen(const std::wstring& target) = 0;
};

// Creates a folder and any missing parents. On failure, error names the reason.
bool CreateFolders(Platform& platform, const std::wstring& path, std::wstring& error);

}  // namespace ui
