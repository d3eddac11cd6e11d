#include "section_catalogue.h"

#include "taking/test_catalogue.h"

namespace qeb::results_export {

SectionCatalogue ReadSectionCatalogue(itemdb::ItemDb& db) {
  SectionCatalogue catalogue;
  // The test list's own reading: pairs of (marker and key, title) per test,
  // then per test its header pair and a (key, title) pair per chapter.
  common::LineList tests = nullptr;
  taking::BuildTestCatalogue(db, tests);
  for (const common::LineNode* test = tests; test != nullptr && test->Next != nullptr;
       test = test->Next->Next) {
    common::LineList sections = nullptr;
    taking::LoadChapters(db, test->Text.empty() ? std::string() : test->Text.substr(1), sections);
    const common::LineNode* chapter = sections != nullptr ? sections->Next->Next : nullptr;
    for (; chapter != nullptr && chapter->Next != nullptr; chapter = chapter->Next->Next)
      catalogue.sections.push_back({chapter->Text, test->Next->Text, chapter->Next->Text});
    common::FreeLineList(db.nodes, sections);
  }
  common::FreeLineList(db.nodes, tests);
  return catalogue;
}

}  // namespace qeb::results_export
