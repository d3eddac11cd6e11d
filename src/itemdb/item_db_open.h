// Opening and closing the whole item database at once, in the order the
// program opens it at startup (the busy indicator turning between steps).
#pragma once

#include "itemdb/item_db.h"

namespace qeb::itemdb {

// The bank directory, the word table, the key file (created when absent;
// it follows the directory's lock when there is one) and the item index
// (which must exist). Failures raise platform::IoError.
void OpenItemDb(ItemDb& db);
// Closes the open banks, the key file and the item index.
void CloseItemDb(ItemDb& db);

}  // namespace qeb::itemdb
