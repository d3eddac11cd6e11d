#include "course/course_writer.h"

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>

#include "course/aiken_writer.h"
#include "platform/cp437.h"

namespace qeb::course {

namespace fs = std::filesystem;

namespace {

std::string Utf8(const std::string& cp437) {
  return platform::Cp437ToUtf8(cp437);
}

std::string JoinLines(const std::vector<SourceLine>& lines) {
  std::string text;
  for (const SourceLine& line : lines) text += Utf8(line.text) + "\n";
  return text;
}

bool WriteFile(const fs::path& path, const std::string& content, Diagnostics& diag) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out) {
    diag.Error({path.string(), 0}, "cannot write the file");
    return false;
  }
  return true;
}

}  // namespace

bool WriteCourseSource(const Course& course, const std::string& outDir, Diagnostics& diag) {
  toml::table doc;
  if (!course.welcome.empty()) doc.insert("welcome", JoinLines(course.welcome));
  if (!course.closing.empty()) doc.insert("closing", JoinLines(course.closing));
  if (!course.general.empty()) doc.insert("general", JoinLines(course.general));
  if (!course.prescriptionCodes.empty()) {
    toml::table codes;
    for (const auto& [code, text] : course.prescriptionCodes) codes.insert(code, Utf8(text.text));
    doc.insert("prescription_codes", std::move(codes));
  }
  toml::array tests;
  const fs::path root(outDir);
  bool ok = true;
  for (const Test& test : course.tests) {
    toml::table t;
    t.insert("bank", test.bank);
    t.insert("file", Utf8(test.bankFile));
    t.insert("title", Utf8(test.title));
    toml::array chapters;
    for (const Chapter& chapter : test.chapters) {
      toml::table c;
      c.insert("key", Utf8(chapter.key));
      c.insert("title", Utf8(chapter.title));
      if (!chapter.header.empty()) c.insert("header", Utf8(chapter.header));
      c.insert("questions", chapter.questionFile);
      if (!chapter.prescription.empty()) c.insert("prescription", JoinLines(chapter.prescription));
      chapters.push_back(std::move(c));
      ok = WriteFile(root / chapter.questionFile, WriteAiken(chapter.questions), diag) && ok;
    }
    t.insert("chapter", std::move(chapters));
    tests.push_back(std::move(t));
  }
  doc.insert("test", std::move(tests));
  std::ostringstream text;
  text << "# Written by qeb-dump --source; compile it with qeb-make.\n" << doc << "\n";
  return WriteFile(root / "course.toml", text.str(), diag) && ok;
}

}  // namespace qeb::course
