// What the fuzz targets share: a scratch directory per process, input split
// into files, and key scripts made from bytes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace qeb::fuzzing {

// One directory per process, emptied for every input and removed at exit.
struct WorkDir {
  explicit WorkDir(std::string_view name)
      : path(std::filesystem::temp_directory_path() /
             ("qeb-" + std::string(name) + "-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~WorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // Empties the directory for the next input.
  void Clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(path))
      std::filesystem::remove_all(entry.path());
  }
  std::filesystem::path path;
};

inline void WriteHostFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The input cut at every "\n@@\n" into at most n parts; missing parts are
// empty. The separator is easy for a fuzzer to find and keep.
inline std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t n) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() + 1 < n) {
    const std::size_t at = input.find("\n@@\n", start);
    if (at == std::string_view::npos) break;
    parts.emplace_back(input.substr(start, at - start));
    start = at + 4;
  }
  parts.emplace_back(input.substr(std::min(start, input.size())));
  parts.resize(n);
  return parts;
}

// A key script (the headless keyboard's syntax) of at most maxKeys keys,
// one per byte: letters, digits, RETURN, ESC, the arrows, backspace and a
// few others that the program's prompts use.
inline std::string KeyScript(std::string_view bytes, std::size_t maxKeys) {
  static constexpr std::string_view kKeys[] = {
      "<CR>",   "<ESC>", "<UP>", "<DOWN>", "<LEFT>", "<RIGHT>", "<BS>", "<F1>",
      "<HOME>", "'",     " ",    "y",      "n",      "Y",       "N",
  };
  constexpr std::size_t kSpecial = std::size(kKeys);
  std::string script;
  for (std::size_t i = 0; i < bytes.size() && i < maxKeys; ++i) {
    const std::uint8_t b = static_cast<std::uint8_t>(bytes[i]);
    const std::size_t pick = b % (kSpecial + 36);
    if (pick < kSpecial)
      script += kKeys[pick];
    else if (pick < kSpecial + 26)
      script += static_cast<char>('a' + (pick - kSpecial));
    else
      script += static_cast<char>('0' + (pick - kSpecial - 26));
  }
  return script;
}

}  // namespace qeb::fuzzing
