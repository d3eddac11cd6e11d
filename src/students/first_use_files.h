// The files a program makes in its data directory when it first needs them
// (the engine's lock file and journal at the first lock and write, the
// students' files at the first sign-on and save). A directory that holds
// them all is complete: no sign-on or save in it ever makes, renames or
// removes a name, so a class's students may write its files while only the
// teacher may change its names. qeb-make and qeb-class make each one that
// is missing, empty, as the first use would.
#pragma once

#include <array>

#include "storage/directory_lock.h"
#include "storage/rollback_journal.h"
#include "students/question_versions.h"
#include "students/student_state.h"
#include "students/test_details.h"

namespace qeb::students {

inline constexpr std::array<const char*, 6> kFirstUseFiles = {
    storage::kLockFileName, storage::kJournalName, kStudentFileName,
    kResponseFileName,      kDetailsFileName,      kVersionsFileName,
};

// The command that completes a directory where they are missing.
inline constexpr const char* kCompleteCommand = "qeb-class complete";

}  // namespace qeb::students
