#pragma once
// The two ways ttxdump writes text: UTF-8 (ui/unicode.h), or the ANSI code
// page the plug-in's own export uses (the system's under Windows,
// Windows-1252 elsewhere). ExportPlatform lends either to render::ExportText, which only
// asks a platform for ToAnsi.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/platform.h"
#include "ui/unicode.h"

namespace ttxdump {

// Windows-1252; what it cannot hold becomes '?'.
std::string ToWindows1252(std::wstring_view text);

// CP_ACP under Windows, Windows-1252 elsewhere.
std::string ToSystemAnsi(std::wstring_view text);

enum class Encoding { kUtf8, kAnsi };

std::string Encode(std::wstring_view text, Encoding encoding);

class ExportPlatform final : public ui::Platform {
 public:
  explicit ExportPlatform(Encoding encoding) : m_encoding(encoding) {}

  std::string ToAnsi(std::wstring_view text) const override { return Encode(text, m_encoding); }

  // Nothing else is asked for by the text export.
  std::wstring ExecutableFolder() const override { return {}; }
  bool FolderExists(const std::wstring&) const override { return false; }
  bool CreateFolder(const std::wstring&, std::wstring&) override { return false; }
  bool WriteFile(const std::wstring&, const std::vector<uint8_t>&, std::wstring&) override {
    return false;
  }
  ui::LocalDateTime Now() const override { return {}; }
  bool SetLocalTime(const ui::LocalDateTime&) override { return false; }
  ui::TimeFormat LocaleTimeFormat() const override { return {}; }
  std::wstring FromAnsi(std::string_view text) const override {
    return std::wstring(text.begin(), text.end());
  }
  void ShowMessage(const std::wstring&) override {}
  bool TopLevelWindowExists(const std::wstring&) const override { return false; }
  void Sleep(int) override {}
  void ShellOpen(const std::wstring&) override {}

 private:
  Encoding m_encoding;
};

}  // namespace ttxdump
