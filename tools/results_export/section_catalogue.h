// The sections the data disk offers, found the way the test list finds
// them: the test item of every bank names its chapters, and each chapter
// item's first line (without its marker) is the key its tests are saved
// under, its second line the section's title.
#pragma once

#include <string>
#include <vector>

#include "itemdb/item_db.h"

namespace qeb::results_export {

// Texts as the disk holds them (code page 437).
struct CatalogueSection {
  std::string key;
  std::string testTitle;
  std::string sectionTitle;
};

struct SectionCatalogue {
  std::vector<CatalogueSection> sections;  // test and chapter order; a key may come twice
};

// I/O errors while reading raise platform::IoError.
SectionCatalogue ReadSectionCatalogue(itemdb::ItemDb& db);

}  // namespace qeb::results_export
