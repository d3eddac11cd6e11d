/*
 * Writes a Course back as source: course.toml built with toml++ and one question file per chapter,
 * in Aiken or GIFT. Texts stored in code page 437 are converted to UTF-8. Every file write is
 * attempted even after one fails, and the result is false if any failed.
 */
#include "course/course_writer.h"

#include <toml++/toml.h>

#include <filesystem>
#include <sstream>

#include "course/aiken_writer.h"
#include "lms/gift_writer.h"
#include "platform/cp437.h"
#include "shared/whole_file.h"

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

bool WriteFile(const fs::path& root, const std::string& name, const std::string& content, Diagnostics& diag) {
  // The path is made absolute and normalised so that its root can serve as the FileSystem base and
  // its parent directories can be created first.
  const fs::path path = fs::absolute(root / name).lexically_normal();
  platform::FileSystem files(path.root_path().string());  // the names below are absolute
  int e = files.MakeDirectories(path.parent_path().string());
  if (e == 0) e = WriteWholeFile(files, path.string(), content);
  if (e != 0) {
    diag.Error({path.string(), 0}, DescribeFileError("cannot write the file", e));
    return false;
  }
  return true;
}

std::string QuestionFileName(const std::string& name, QuestionFormat format) {
  if (format != QuestionFormat::kGift) return name;
  // Only GIFT changes the name: "rivers/ch1.txt" becomes "rivers/ch1.gift". generic_string keeps
  // forward slashes in course.toml.
  return fs::path(name).replace_extension(".gift").generic_string();
}

}  // namespace

bool WriteCourseSource(const Course& course, const std::string& outDir, Diagnostics& diag,
                       QuestionFormat format) {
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
    // The bank, file and title are always written, even when empty, unlike the optional texts.
    t.insert("bank", test.bank);
    t.insert("file", Utf8(test.bankFile));
    t.insert("title", Utf8(test.title));
    toml::array chapters;
    for (const Chapter& chapter : test.chapters) {
      toml::table c;
      c.insert("key", Utf8(chapter.key));
      c.insert("title", Utf8(chapter.title));
      if (!chapter.header.empty()) c.insert("header", Utf8(chapter.header));
      const std::string questionFile = QuestionFileName(chapter.questionFile, format);
      c.insert("questions", questionFile);
      // The choices stand as the course had them: mixing them again would
      // give other data.
      if (format == QuestionFormat::kGift) c.insert("mix_choices", false);
      if (!chapter.prescription.empty()) c.insert("prescription", JoinLines(chapter.prescription));
      chapters.push_back(std::move(c));
      const std::string questions =
          format == QuestionFormat::kGift
              ? WriteGift(chapter.questions, "$course$/top/" + Utf8(test.title) + "/" + Utf8(chapter.title))
              : WriteAiken(chapter.questions);
      // WriteFile stands first in the &&, so each chapter's file is attempted even after an
      // earlier failure.
      ok = WriteFile(root, questionFile, questions, diag) && ok;
    }
    t.insert("chapter", std::move(chapters));
    tests.push_back(std::move(t));
  }
  doc.insert("test", std::move(tests));
  std::ostringstream text;
  // course.toml is written last, after all question files; its own failure or any earlier one
  // makes the result false.
  text << "# Written by qeb-dump --source; compile it with qeb-make.\n" << doc << "\n";
  return WriteFile(root, "course.toml", text.str(), diag) && ok;
}

}  // namespace qeb::course
