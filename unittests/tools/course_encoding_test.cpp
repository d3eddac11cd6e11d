// One small bank saved in the encodings teachers' editors use: UTF-8 (with
// or without a byte-order mark) and UTF-16 (either byte order, with or
// without a mark) read the same; a file in a code page of its own
// (Windows-1252) gets one error that names the file and its first line
// that is not UTF-8, not an error per line.
#include <gtest/gtest.h>

#include "course/question_file.h"
#include "platform/cp437.h"
#include "question_texts.h"

namespace qeb::course {
namespace {

const std::string kBank =
    "Où est le café?\nA. ici\nB. là\nANSWER: A\n\nQuel âge?\nA. été\nB. hiver\nANSWER: B\n";

std::string Utf16(const std::string& utf8, bool bigEndian, bool mark) {
  std::string out = mark ? (bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) : std::string();
  auto put = [&](char32_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  };
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = *platform::DecodeUtf8(utf8, pos);
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

// Windows-1252 has these letters at their Latin-1 places.
std::string Windows1252(const std::string& utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();)
    out.push_back(static_cast<char>(*platform::DecodeUtf8(utf8, pos)));
  return out;
}

TEST(SourceEncoding, UnicodeFilesReadTheSameAndOthersGetOneError) {
  Diagnostics plain;
  const std::vector<Question> expected = ReadQuestionFile(kBank, "bank.txt", "", {}, plain);
  ASSERT_TRUE(plain.errors.empty()) << plain.errors[0].message;
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_EQ(Texts(expected[0])[0], "O\x97 est le caf\x82?");

  const struct {
    const char* name;
    std::string bytes;
  } unicode[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + kBank},
      {"UTF-16 little-endian with its mark", Utf16(kBank, false, true)},
      {"UTF-16 big-endian with its mark", Utf16(kBank, true, true)},
      {"UTF-16 little-endian without a mark", Utf16(kBank, false, false)},
  };
  for (const auto& c : unicode) {
    SCOPED_TRACE(c.name);
    Diagnostics diag;
    const std::vector<Question> read = ReadQuestionFile(c.bytes, "bank.txt", "", {}, diag);
    ASSERT_TRUE(diag.errors.empty()) << diag.errors[0].message;
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t q = 0; q < read.size(); ++q) EXPECT_EQ(Texts(read[q]), Texts(expected[q]));
  }

  // Its first line that is not UTF-8 is the first: one error, no questions.
  Diagnostics diag;
  EXPECT_TRUE(ReadQuestionFile(Windows1252(kBank), "bank.txt", "", {}, diag).empty());
  ASSERT_EQ(diag.errors.size(), 1u);
  EXPECT_EQ(diag.errors[0].place.file, "bank.txt");
  EXPECT_EQ(diag.errors[0].place.line, 1);
  EXPECT_NE(diag.errors[0].message.find("not UTF-8"), std::string::npos) << diag.errors[0].message;
  EXPECT_NE(diag.errors[0].message.find("save it as UTF-8"), std::string::npos) << diag.errors[0].message;

  // A bank whose accented letters start further down is named at that line.
  Diagnostics later;
  EXPECT_TRUE(
      ReadQuestionFile("Plain\nA. one\nB. " + Windows1252("là") + "\nANSWER: A\n", "later.txt", "", {}, later)
          .empty());
  ASSERT_EQ(later.errors.size(), 1u);
  EXPECT_EQ(later.errors[0].place.line, 3);
}

}  // namespace
}  // namespace qeb::course
