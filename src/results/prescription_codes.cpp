#include "results/prescription_codes.h"

#include "platform/text_file.h"

namespace qeb::results {

namespace {
constexpr std::size_t kLineCapacity = 81;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

bool LoadPrescriptions(platform::FileSystem& fs, PrescriptionCodes& codes) {
  codes.clear();
  platform::TextFile file;
  file.Assign(fs, kPrescriptionCodeFile);
  if (file.TryOpenRead() != 0) return false;
  // A line counts only when more of the file follows it: the file's last
  // line carries no data.
  while (!file.Eof()) {
    std::string line = file.ReadLine(kLineCapacity);
    if (file.Eof()) break;
    if (line.size() > 3 && line[0] == '%' && IsDigit(line[1]) && IsDigit(line[2]))
      codes.push_back(PrescriptionCode{line.substr(1, 2), line.substr(3)});
  }
  file.Close();
  return true;
}

std::string LookupPrescriptionCode(const PrescriptionCodes& codes, std::string_view code) {
  for (const PrescriptionCode& c : codes)
    if (c.Code == code) return c.CodeText;
  return {};
}

}  // namespace qeb::results
