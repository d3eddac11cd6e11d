#include "platform/keyboard.h"

#include "platform/cp437.h"

namespace qeb::platform {

namespace {

// The letters of the alphabets a class's names come in beyond what code
// page 437 has: Latin Extended-A and -B, Greek and Cyrillic, and Latin
// Extended Additional with the Greek extended block.
bool IsLetterOutsideCodePage(char32_t cp) {
  return (cp >= 0x100 && cp <= 0x24F) || (cp >= 0x370 && cp <= 0x52F && cp != 0x37E && cp != 0x387) ||
         (cp >= 0x1E00 && cp <= 0x1FFF);
}

}  // namespace

std::vector<std::uint8_t> CodesOfTypedCharacter(char32_t cp) {
  if (const auto byte = UnicodeToCp437(cp)) return {*byte};
  if (IsLetterOutsideCodePage(cp)) return {0, ext::kLetterOutsideCodePage};
  return {};
}

void ClickPlaces::Read(std::uint8_t code) {
  if (afterZero_ && code == ext::kClick && !waiting_.empty()) {
    last_ = waiting_.front();
    waiting_.pop_front();
  }
  afterZero_ = !afterZero_ && code == 0;
}

}  // namespace qeb::platform
