// ttxdump: the pages of teletext captures as text, JSON, HTML or pictures, or
// their subtitles, decoded by the plug-in's own core. The process side:
// arguments, files and folders, standard streams, progress.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "ttxdump/dump.h"
#include "ttxdump/options.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr std::uint64_t kProgressThreshold = 5'000'000;

#ifdef _WIN32
std::wstring Widen(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

std::string Narrow(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 1 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::path(Widen(utf8)); }
std::FILE* CreateFile(const std::filesystem::path& path) { return _wfopen(path.c_str(), L"wb"); }
int OpenInput(const std::string& path) { return _wopen(Widen(path).c_str(), _O_RDONLY | _O_BINARY); }
int ReadInput(int fd, std::uint8_t* data, std::size_t size) {
  return _read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}
void CloseInput(int fd) { _close(fd); }
bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
void BinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}
#else
std::filesystem::path PathOf(const std::string& path) { return std::filesystem::path(path); }
std::FILE* CreateFile(const std::filesystem::path& path) { return std::fopen(path.c_str(), "wb"); }
int OpenInput(const std::string& path) { return open(path.c_str(), O_RDONLY); }
int ReadInput(int fd, std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t got = read(fd, data, size);
    if (got >= 0 || errno != EINTR) return static_cast<int>(got);
  }
}
void CloseInput(int fd) { close(fd); }
bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }
void BinaryStandardStreams() {}
#endif

void Error(const std::string& message) { std::fputs(("ttxdump: " + message + "\n").c_str(), stderr); }

// A file or standard input, read as it comes: a pipe gives what it has.
class FileSource final : public stream::ByteSource {
 public:
  explicit FileSource(int fd) : m_fd(fd) {}
  std::ptrdiff_t Read(std::uint8_t* data, std::size_t size) override {
    const int got = ReadInput(m_fd, data, size);
    if (got < 0) m_errno = errno;
    return got;
  }
  std::string ErrorText() const override { return m_errno ? std::string(": ") + std::strerror(m_errno) : ""; }

 private:
  int m_fd;
  int m_errno = 0;
};

// The outputs of one input: standard output, the file -o names, or files in
// the folder -o names, each created at its first use.
class FileOutputs final : public ttxdump::Outputs {
 public:
  // folder: -o's folder, or empty; main: where "" goes when not standard output.
  FileOutputs(std::filesystem::path folder, std::filesystem::path main, std::string prefix)
      : m_folder(std::move(folder)), m_main(std::move(main)), m_prefix(std::move(prefix)) {}
  FileOutputs(const FileOutputs&) = delete;
  FileOutputs& operator=(const FileOutputs&) = delete;
  ~FileOutputs() override { Close(); }

  bool Append(const std::string& name, std::string_view bytes, std::string& error) override {
    std::FILE* file = Open(name, error);
    if (file == nullptr) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      error = "cannot write " + Shown(name);
      return false;
    }
    return true;
  }
  void Flush(const std::string& name) override {
    const auto open = m_files.find(name);
    if (open != m_files.end()) std::fflush(open->second);
  }
  bool Folder() const override { return !m_folder.empty(); }

  // False when something could not be written out.
  bool Close() {
    bool fine = true;
    for (auto& [name, file] : m_files) fine = (file == stdout ? std::fflush(file) : std::fclose(file)) == 0 && fine;
    m_files.clear();
    return fine;
  }

 private:
  std::filesystem::path PathFor(const std::string& name) const {
    if (name.empty()) return m_main;
    return m_folder / std::filesystem::path(m_prefix + name);
  }
  std::string Shown(const std::string& name) const {
    return name.empty() && m_main.empty() ? "standard output" : PathFor(name).string();
  }
  std::FILE* Open(const std::string& name, std::string& error) {
    const auto open = m_files.find(name);
    if (open != m_files.end()) return open->second;
    std::FILE* file = stdout;
    if (!name.empty() || !m_main.empty()) {
      const std::filesystem::path path = PathFor(name);
      std::error_code ignored;
      if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
      file = CreateFile(path);
      if (file == nullptr) {
        error = "cannot create " + path.string() + ": " + std::strerror(errno);
        return nullptr;
      }
    }
    m_files.emplace(name, file);
    return file;
  }

  std::filesystem::path m_folder;
  std::filesystem::path m_main;
  std::string m_prefix;
  std::map<std::string, std::FILE*> m_files;
};

std::string_view Extension(ttxdump::Format format) {
  switch (format) {
    case ttxdump::Format::kText: return ".txt";
    case ttxdump::Format::kJson: return ".json";
    case ttxdump::Format::kHtml: return ".html";
    case ttxdump::Format::kPng: return "";
  }
  return "";
}

// One input; returns its exit code.
int DumpInput(const ttxdump::Options& options, const std::string& input, const std::filesystem::path& folder) {
  const bool from_stdin = input == "-";
  const std::string name = from_stdin ? "standard input" : input;
  std::uint64_t size = 0;
  int fd = 0;
  if (!from_stdin) {
    std::error_code error;
    if (std::filesystem::is_directory(PathOf(input), error)) {
      Error(input + ": is a directory");
      return 1;
    }
    fd = OpenInput(input);
    if (fd < 0) {
      Error("cannot open " + input + ": " + std::strerror(errno));
      return 1;
    }
    size = std::filesystem::file_size(PathOf(input), error);
    if (error) size = 0;
  }

  // In a folder each input's outputs are named after it.
  const std::string stem = from_stdin ? "stdin" : PathOf(input).stem().string();
  std::filesystem::path main;
  std::string prefix;
  if (!folder.empty()) {
    if (options.format == ttxdump::Format::kPng) {
      prefix = options.inputs.size() > 1 ? stem + "/" : "";
    } else {
      prefix = stem + ".";
      main = folder / (stem + std::string(Extension(options.format)));
    }
  } else if (!options.output.empty()) {
    main = PathOf(options.output);
  }
  FileOutputs outputs(folder, main, prefix);

  ttxdump::ProgressFunction progress;
  bool progress_shown = false;
  if (StderrIsTerminal() && (size == 0 || size > kProgressThreshold)) {
    progress = [&, last = -1](std::uint64_t done, std::uint64_t total) mutable {
      const int step = total == 0 ? static_cast<int>(done >> 24) : static_cast<int>(done * 100 / total);
      if (step == last) return;
      last = step;
      if (total == 0) {
        std::fprintf(stderr, "\rttxdump: %s: %llu MB read", name.c_str(), static_cast<unsigned long long>(done >> 20));
      } else {
        std::fprintf(stderr, "\rttxdump: %s: decoding %3d%%", name.c_str(), step);
      }
      std::fflush(stderr);
      progress_shown = true;
    };
  }
  FileSource source(fd);
  std::string errors;
  int code = ttxdump::DumpStream(options, source, name, outputs, errors, progress, size);
  if (!from_stdin) CloseInput(fd);
  if (progress_shown) std::fprintf(stderr, "\r%*s\r", static_cast<int>(name.size() + 30), "");
  std::fputs(errors.c_str(), stderr);
  if (!outputs.Close() && code == 0) {
    Error("cannot write the output of " + name);
    code = 1;
  }
  return code;
}

int Run(const std::vector<std::string>& args) {
  const ttxdump::ParsedOptions parsed = ttxdump::ParseOptions(args);
  if (!parsed.options) {
    Error(parsed.error + " (--help shows the options)");
    return 1;
  }
  const ttxdump::Options& options = *parsed.options;
  if (options.help) {
    std::fputs(std::string(ttxdump::Usage()).c_str(), stdout);
    return 0;
  }
  BinaryStandardStreams();

  // -o names a folder when the outputs are several, or when it is one.
  std::filesystem::path folder;
  if (!options.output.empty()) {
    std::error_code error;
    const std::filesystem::path output = PathOf(options.output);
    const bool several = options.inputs.size() > 1 || options.format == ttxdump::Format::kPng ||
                         (options.subtitles && !options.subtitle_page);
    if (several || std::filesystem::is_directory(output, error)) {
      folder = output;
      std::filesystem::create_directories(folder, error);
      if (!std::filesystem::is_directory(folder, error)) {
        Error("cannot create the folder " + options.output);
        return 1;
      }
    }
  }
  int code = 0;
  for (const std::string& input : options.inputs) {
    if (DumpInput(options, input, folder) != 0) code = 1;
  }
  return code;
}

int Guarded(const std::vector<std::string>& args) {
  try {
    return Run(args);
  } catch (const std::bad_alloc&) {
    Error("out of memory");
  } catch (const std::exception& e) {
    Error(e.what());
  }
  return 1;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Narrow(argv[i]));
  return Guarded(args);
}
#else
int main(int argc, char** argv) { return Guarded(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
