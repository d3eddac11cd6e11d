/*
 * Reads course.toml and the question files it names into a Course. ReadSourceAt decodes the TOML
 * bytes to UTF-8 and parses them. It then walks the top-level texts, prescription codes, tests and
 * chapters, reading each chapter's question file through the same FileSystem. TomlReader places
 * every message at the TOML file and node line. Problems go to diag while reading goes on, so the
 * caller checks diag afterwards.
 */
#include "course/course_reader.h"

#include <toml++/toml.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "course/question_file.h"
#include "course/source_encoding.h"
#include "shared/data_dir.h"
#include "shared/text_normalise.h"
#include "shared/whole_file.h"

namespace qeb::course {

namespace {

// Its helpers report a problem and then return an empty result, so callers need no error path of
// their own.
struct TomlReader {
  std::string fileName;
  Diagnostics& diag;

  SourcePlace PlaceOf(const toml::node& node) const {
    return SourcePlace{fileName, static_cast<int>(node.source().begin.line)};
  }

  // Warns about keys the format does not know (a typo would otherwise go unnoticed).
  void CheckKeys(const toml::table& table, std::set<std::string> known, const std::string& where) {
    for (const auto& [key, node] : table)
      if (!known.count(std::string(key.str())))
        diag.Warn(PlaceOf(node), "unknown key \"" + std::string(key.str()) + "\" in " + where + " (ignored)");
  }

  // There are three outcomes. An absent key gives nullopt, with an error at the owner only when
  // required. A non-string gives nullopt with an error at the node. Otherwise the string's value
  // is returned.
  std::optional<std::string> Text(const toml::table& table, const char* key, bool required,
                                  const SourcePlace& owner) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
      if (required) diag.Error(owner, std::string("\"") + key + "\" is missing");
      return std::nullopt;
    }
    const auto* value = node->as_string();
    if (value == nullptr) {
      diag.Error(PlaceOf(*node), std::string("\"") + key + "\" must be a text");
      return std::nullopt;
    }
    return value->get();
  }

  // A one-line text, in code page 437.
  std::string Line(const toml::table& table, const char* key, bool required, const SourcePlace& owner) {
    const auto raw = Text(table, key, required, owner);
    if (!raw) return {};
    // Text returned a value, so the key exists and get is not null here.
    const SourcePlace place = PlaceOf(*table.get(key));
    if (raw->find('\n') != std::string::npos) {
      diag.Error(place, std::string("\"") + key + "\" must be a single line");
      return {};
    }
    // NormaliseLine reports its own problems; if it fails, the result is an empty text.
    return NormaliseLine(*raw, place, diag).value_or(std::string());
  }

  // A multi-line text; its first line stands one line below the opening quotes.
  std::vector<SourceLine> Lines(const toml::table& table, const char* key) {
    // Multi-line texts are always optional, so the empty owner place never appears in a message.
    const auto raw = Text(table, key, false, {});
    if (!raw) return {};
    SourcePlace place = PlaceOf(*table.get(key));
    if (raw->find('\n') != std::string::npos) ++place.line;
    std::vector<SourceLine> lines = NormaliseText(*raw, place, diag);
    // The indentation that every line shares belongs to the TOML file's layout, not to the text.
    std::size_t common = std::string::npos;
    // Blank lines do not count. For example, lines indented 4 and 6 each lose 4 and keep their
    // 2-space difference.
    for (const SourceLine& line : lines)
      if (!line.text.empty()) common = std::min(common, line.text.find_first_not_of(' '));
    for (SourceLine& line : lines)
      if (!line.text.empty()) line.text.erase(0, common);
    while (!lines.empty() && lines.back().text.empty()) lines.pop_back();
    return lines;
  }
};

// The hint for a text written without its quotes on line (from 1) of
// text, such as `title = The Water Cycle`: the parser takes the value for
// a boolean, a number or a date, or for nothing at all, and cannot say so.
// Empty when the line's value starts with no letter.
std::string QuotesHint(const std::string& text, std::size_t line) {
  std::size_t from = 0;
  for (std::size_t n = 1; n < line && from != std::string::npos; ++n) {
    from = text.find('\n', from);
    if (from != std::string::npos) ++from;
  }
  if (from == std::string::npos || line == 0) return {};
  // On the last line find gives npos, so substr takes the rest of the text; a '\r' left by CRLF
  // endings is dropped.
  std::string at = text.substr(from, text.find('\n', from) - from);
  if (!at.empty() && at.back() == '\r') at.pop_back();
  const std::size_t equals = at.find('=');
  if (equals == std::string::npos) return {};
  auto trimmed = [](std::string s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t") + 1 - first);
  };
  const std::string key = trimmed(at.substr(0, equals));
  const std::string value = trimmed(at.substr(equals + 1));
  const unsigned char first = value.empty() ? 0 : static_cast<unsigned char>(value[0]);
  // Bytes from 0x80 count as letters, so a value starting with a non-ASCII UTF-8 character also
  // gets the hint.
  const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first >= 0x80;
  // For example, `title = The Water Cycle` gives ` (a text goes in quotes: title = "The Water
  // Cycle")`. A value already holding a quote gets no hint.
  if (key.empty() || !letter || value.find('"') != std::string::npos) return {};
  return " (a text goes in quotes: " + key + " = \"" + value + "\")";
}

// The source in the host directory hostDirectory, named directory in messages.
Course ReadSourceAt(const std::string& hostDirectory, const std::string& directory, Diagnostics& diag) {
  // Files are opened relative to hostDirectory, while messages use directory so that the user sees
  // the path as given.
  Course course;
  const std::filesystem::path root(directory);
  platform::FileSystem files(hostDirectory);
  const std::string tomlName = (root / kCourseFileName).string();
  std::string tomlBytes;
  // A read failure, undecodable bytes or a parse error each return an empty course at once, since
  // nothing else is known without the TOML.
  if (const int e = ReadWholeFile(files, kCourseFileName, tomlBytes)) {
    diag.Error(SourcePlace{tomlName, 0}, DescribeFileError("cannot read the file", e));
    return course;
  }
  const std::optional<std::string> tomlText = SourceTextAsUtf8(tomlBytes, tomlName, diag);
  if (!tomlText) return course;
  toml::table doc;
  try {
    // toml++ reports a parse failure by throwing parse_error. Its line places the message and is
    // also searched for a missing-quotes hint.
    doc = toml::parse(*tomlText, tomlName);
  } catch (const toml::parse_error& e) {
    const std::string message =
        std::string(e.description()) + QuotesHint(*tomlText, static_cast<std::size_t>(e.source().begin.line));
    diag.Error(SourcePlace{tomlName, static_cast<int>(e.source().begin.line)}, message);
    return course;
  }
  TomlReader toml{tomlName, diag};
  const SourcePlace top{tomlName, 0};
  toml.CheckKeys(doc, {"welcome", "closing", "general", "prescription_codes", "test"}, "the course");
  course.welcome = toml.Lines(doc, "welcome");
  course.closing = toml.Lines(doc, "closing");
  course.general = toml.Lines(doc, "general");

  if (const toml::node* codes = doc.get("prescription_codes")) {
    if (const toml::table* table = codes->as_table()) {
      for (const auto& [code, node] : *table) {
        const SourcePlace place = toml.PlaceOf(node);
        const std::string name(code.str());
        const auto* text = node.as_string();
        // A code must be exactly two ASCII digits: "01" passes, "1" or "A1" do not. Only entries
        // that pass every check and normalise enter the map.
        if (name.size() != 2 || name[0] < '0' || name[0] > '9' || name[1] < '0' || name[1] > '9') {
          diag.Error(place, "prescription code \"" + name + "\" must be two digits, such as \"01\"");
        } else if (text == nullptr) {
          diag.Error(place, "prescription code " + name + " must be a text");
        } else if (auto line = NormaliseLine(text->get(), place, diag)) {
          course.prescriptionCodes[name] = SourceLine{*line, place};
        }
      }
    } else {
      diag.Error(toml.PlaceOf(*codes), "\"prescription_codes\" must be a table of two-digit codes");
    }
  }

  // For a missing key or a non-array, as_array gives null, and the course is returned with no
  // tests.
  const toml::array* tests = doc["test"].as_array();
  if (tests == nullptr) {
    diag.Error(top, "the course has no [[test]]");
    return course;
  }
  for (const toml::node& testNode : *tests) {
    const toml::table* t = testNode.as_table();
    if (t == nullptr) continue;
    Test test;
    test.place = toml.PlaceOf(testNode);
    toml.CheckKeys(*t, {"bank", "file", "title", "chapter"}, "a [[test]]");
    if (const toml::node* bank = t->get("bank")) {
      const auto* number = bank->as_integer();
      // A bad or missing bank number is reported and leaves test.bank at Test's default while
      // reading goes on.
      if (number == nullptr || number->get() < 1 || number->get() > 32767)
        diag.Error(toml.PlaceOf(*bank), "\"bank\" must be a number from 1 to 32767");
      else
        test.bank = static_cast<int>(number->get());
    } else {
      diag.Error(test.place, "the test has no \"bank\" number");
    }
    test.bankFile = toml.Line(*t, "file", true, test.place);
    test.title = toml.Line(*t, "title", true, test.place);
    const toml::array* chapters = t->get("chapter") ? t->get("chapter")->as_array() : nullptr;
    // A test without chapters is still added to the course after the error.
    if (chapters == nullptr) {
      diag.Error(test.place, "the test \"" + test.title + "\" has no [[test.chapter]]");
    } else {
      for (const toml::node& chapterNode : *chapters) {
        const toml::table* c = chapterNode.as_table();
        if (c == nullptr) continue;
        Chapter chapter;
        chapter.place = toml.PlaceOf(chapterNode);
        toml.CheckKeys(*c, {"key", "title", "header", "questions", "category", "mix_choices", "prescription"},
                       "a [[test.chapter]]");
        chapter.key = toml.Line(*c, "key", false, chapter.place);
        chapter.title = toml.Line(*c, "title", true, chapter.place);
        chapter.header = toml.Line(*c, "header", false, chapter.place);
        chapter.questionFile = toml.Line(*c, "questions", true, chapter.place);
        if (const auto category = toml.Text(*c, "category", false, chapter.place))
          chapter.category = *category;
        if (const toml::node* mix = c->get("mix_choices")) {
          if (const auto* flag = mix->as_boolean())
            chapter.mixChoices = flag->get();
          else
            diag.Error(toml.PlaceOf(*mix), "\"mix_choices\" must be true or false (without quotes)");
          // This warning comes even when the value was not a boolean, after that error.
          if (FormatOfFile(chapter.questionFile) == QuestionFormat::kAiken)
            diag.Warn(toml.PlaceOf(*mix),
                      "\"mix_choices\" does nothing for an Aiken file: its choices keep the order they are "
                      "written in");
        }
        chapter.prescription = toml.Lines(*c, "prescription");
        // An empty name, whether missing or rejected by Line, skips reading; its error was already
        // reported.
        if (!chapter.questionFile.empty()) {
          const std::string path = (root / chapter.questionFile).string();
          std::string content;
          // The file is read relative to the source directory, and path serves only messages.
          // c->get("questions") is non-null here, because the name is non-empty only when the key
          // exists.
          if (const int e = ReadWholeFile(files, chapter.questionFile, content))
            diag.Error(toml.PlaceOf(*c->get("questions")),
                       DescribeFileError("cannot read the question file " + path, e));
          else
            chapter.questions =
                ReadQuestionFile(content, path, chapter.category, toml.PlaceOf(*c->get("questions")), diag);
        }
        // Chapters and tests are kept after errors, so problems in the rest of the source are
        // still reported.
        test.chapters.push_back(std::move(chapter));
      }
    }
    course.tests.push_back(std::move(test));
  }
  return course;
}

}  // namespace

Course ReadCourseSource(const std::string& directory, Diagnostics& diag) {
  // The directory is made absolute against the working directory and normalised for file access,
  // while the name as given is kept for messages.
  return ReadSourceAt(std::filesystem::absolute(directory).lexically_normal().string(), directory, diag);
}

Course ReadCourseSource(const platform::FileSystem& disk, const std::string& directory, Diagnostics& diag) {
  return ReadSourceAt(HostPath(disk, directory), directory, diag);
}

}  // namespace qeb::course
