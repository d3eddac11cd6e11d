// Putting new files into an existing data directory (a newly built course
// from qeb-make, the students' files of a new term from qeb-class): only
// while no program uses the directory, under its exclusive lock, and all
// files at once (a rename manifest that the next opener finishes if the tool
// is stopped half-way).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/file_system.h"
#include "shared/diagnostics.h"
#include "shared/directory_in_use.h"
#include "storage/data_directory.h"

namespace qeb::course {

// Whether programs use the data directory target (seen on disk) now, as a
// claim would find, without keeping anyone out: for a preview that tells
// beforehand that a change would be refused. None when no program does, or
// when this account cannot tell (the claim then decides).
std::optional<DirectoryInUse> DirectoryUsers(const std::string& target, const platform::FileSystem& disk,
                                             const std::string& tool);

class CourseSwap {
 public:
  // The data directory target, which exists, seen on disk.
  CourseSwap(const std::string& target, const platform::FileSystem& disk);
  // Keeps programs out and takes the exclusive lock (which rolls back what
  // a dead program left). False with an error in diag, which tells to run
  // tool again, and diag.inUse, when a program uses the directory now.
  bool Claim(const std::string& where, Diagnostics& diag, const std::string& tool = "qeb-make");
  enum class TransactionClaim { kClaimed, kInUse, kChanged };
  // Claim for a write transaction of the caller's own (in Directory()), on
  // what it read at change count readAt. kInUse: refused as by Claim.
  // kChanged: a program or tool wrote since. kClaimed: programs stay out,
  // but the exclusive lock is let go so that the transaction takes it as
  // its own, with a journal (a transaction inside a held exclusive lock
  // would be part of an outer one, and journal nothing).
  TransactionClaim ClaimForTransaction(const std::string& where, std::uint32_t readAt, Diagnostics& diag,
                                       const std::string& tool);
  // The directory's files, for reading under the claim.
  platform::FileSystem& Files() { return fs_; }
  // The directory, for a write transaction under the claim.
  storage::DataDirectory& Directory() { return dir_; }
  // Once claimed: moves the files of built (a directory on the same file
  // system) into the target, replacing files of the same name whatever their case, and
  // removes the banks named in oldBanks that the new course does not have.
  // Returns 0 or an I/O error number.
  int Replace(const std::string& built, const std::set<std::string>& oldBanks);

 private:
  platform::FileSystem fs_;
  storage::DataDirectory dir_;
};

}  // namespace qeb::course
