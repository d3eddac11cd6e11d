/*
 * Appends to the versions file the pre-build version of each section whose tests were saved before
 * versions were kept, so those tests can still be followed after a rebuild. Sections that already
 * have a version of their keys, or that have no such tests, are skipped.
 */
#include "replaced_versions.h"

#include <vector>

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "shared/data_dir.h"
#include "storage/data_directory.h"
#include "storage/write_transaction.h"
#include "students/question_versions.h"

namespace qeb::rebuild {

std::string RecordReplacedVersions(const SavedSections& before, const platform::FileSystem& disk,
                                   const std::string& dataDir) {
  std::vector<students::SectionVersion> versions;
  for (std::size_t s = 0; s < before.questions.size(); ++s) {
    const results_export::SectionQuestions& old = before.questions[s];
    if (!old.fetched || before.results.versions.FirstOfSection(old.fingerprint) != nullptr) continue;
    bool earlier = false;
    for (const auto& student : before.results.students)
      for (const auto& test : student.tests)
        earlier =
            earlier || (test.section == s && test.details && test.details->Fingerprint == old.fingerprint);
    if (earlier) versions.push_back(old.version);
  }
  // When there is nothing to record, the directory is left untouched.
  if (versions.empty()) return {};
  try {
    platform::FileSystem files(course::HostPath(disk, dataDir), disk);
    storage::DataDirectory directory(files);
    storage::WriteTransaction tx(files, &directory);
    students::VersionAppend append;
    // Announce, Write and Commit run in this order inside one transaction; an I/O failure before
    // Commit returns its report.
    append.Announce(tx, files, versions);
    append.Write();
    tx.Commit();
  } catch (const platform::IoError& e) {
    return e.Report();
  }
  return {};
}

}  // namespace qeb::rebuild
