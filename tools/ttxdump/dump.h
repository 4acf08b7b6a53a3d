#pragma once
// ttxdump without its process: an input's bytes in as they are read, the
// outputs and the messages for standard error out.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "stream/ts_reader.h"
#include "render/charsets.h"
#include "render/display_page.h"
#include "teletext/acquisition.h"
#include "ttxdump/decoder.h"
#include "ttxdump/options.h"
#include "ttxdump/text_encoding.h"

namespace ttxdump {

struct PageSlot {
  int page = 0;  // 100..899
  int slot = 0;  // 0..49
  friend bool operator==(const PageSlot&, const PageSlot&) = default;
};

// The slots that received anything, pages ascending, then slots; only page's
// when one is given. named: the slots headers named (see StreamDecoder),
// the only ones that can hold anything; without it all are looked at.
std::vector<PageSlot> StoredSlots(const teletext::Acquisition& acquisition, int page = 0,
                                  const std::vector<bool>* named = nullptr);

// The page as shown, fresh from the store (its rows, X/26, X/28 and M/29
// data, the latest header clock), through tables: forced, or automatic (each
// page in its own national subset). label: over the header's coded bytes.
render::DisplayPage ShowPage(const teletext::Acquisition& acquisition, PageSlot slot,
                             const render::CharTables& tables, std::string_view label = {});

// The plug-in's text export of the page (language: "ARA" reverses it).
std::vector<std::uint8_t> ExportPage(const render::DisplayPage& page, std::string_view language,
                                     Encoding encoding);
std::vector<std::uint8_t> ExportPage(const teletext::Acquisition& acquisition, PageSlot slot,
                                     const render::CharTables& tables, std::string_view language,
                                     Encoding encoding);

// Where a dump's outputs go. The name "" is the run's one output (the text,
// the JSON, the HTML, the subtitles of one page or of all pages together);
// other names are files of a folder: "ppp-ss.png", "ppp.lang.srt".
class Outputs {
 public:
  virtual ~Outputs() = default;
  // Appends bytes to the output named, creating it at its first use; false
  // when it cannot be written (the message says why).
  virtual bool Append(const std::string& name, std::string_view bytes, std::string& error) = 0;
  // Makes what was appended reach its reader: a cue as soon as it ends.
  virtual void Flush(const std::string& name) = 0;
  // Whether names other than "" are wanted: -o named a folder.
  virtual bool Folder() const = 0;
};

// Called now and then with the bytes read and the input's size (0 unknown).
using ProgressFunction = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Decodes one input from source; returns the exit code, and the messages for
// standard error in errors.
int DumpStream(const Options& options, stream::ByteSource& source, std::string_view input_name,
               Outputs& outputs, std::string& errors, const ProgressFunction& progress = {},
               std::uint64_t input_size = 0);

// The same over bytes in memory, into strings: for the tests.
struct DumpResult {
  int exit_code = 0;
  std::string output;  // the output ""
  std::string errors;  // messages for standard error, one a line
  std::map<std::string, std::string> files;  // the others, with a folder
};
DumpResult Dump(const Options& options, std::vector<std::uint8_t> input, std::string_view input_name,
                bool folder = false, std::size_t read_size = 1 << 16);

}  // namespace ttxdump
