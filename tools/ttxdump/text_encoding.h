#pragma once
// The two ways ttxdump writes text: UTF-8 (ui/unicode.h), or the ANSI code
// page the plug-in's own export uses (the system's under Windows,
// Windows-1252 elsewhere). ExportEncoder lends either to render::ExportText.

#include <string>
#include <string_view>

#include "ui/platform.h"
#include "ui/unicode.h"

namespace ttxdump {

// Windows-1252; what it cannot hold becomes '?'.
std::string ToWindows1252(std::wstring_view text);

// CP_ACP under Windows, Windows-1252 elsewhere.
std::string ToSystemAnsi(std::wstring_view text);

enum class Encoding { kUtf8, kAnsi };

std::string Encode(std::wstring_view text, Encoding encoding);

// Either, for render::ExportText.
class ExportEncoder final : public ui::TextEncoder {
 public:
  explicit ExportEncoder(Encoding encoding) : m_encoding(encoding) {}
  std::string ToAnsi(std::wstring_view text) const override { return Encode(text, m_encoding); }

 private:
  Encoding m_encoding;
};

}  // namespace ttxdump
