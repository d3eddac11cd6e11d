/*
 * Encodes every item of the plan into bank files, using one word table chosen from all item lines,
 * and builds the item index that points into those banks. It then writes each data file into a
 * working directory. For an existing target, a CourseSwap claims the target first and its student
 * file is read, so students keep their key records; Replace then swaps the new files in. A new
 * target is made by renaming the working directory into place. Any error in diag or any IoError
 * removes the working directory and returns false. Files and the directory are synced before any
 * name points at them.
 */
#include "course/data_dir_writer.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "course/bank_encoder.h"
#include "course/word_table_builder.h"
#include "itemdb/item_db.h"
#include "itemdb/key_file.h"
#include "itemdb/word_code.h"
#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/course_swap.h"
#include "shared/directory_completion.h"
#include "shared/text_normalise.h"
#include "shared/whole_file.h"
#include "shared/work_directory.h"
#include "students/question_names.h"
#include "students/student_record.h"
#include "students/student_state.h"

namespace qeb::course {

namespace fs = std::filesystem;

namespace {

// Bank files are written in records of this size, and each item's index entry gives its block and
// offset in these units.
constexpr std::size_t kBlock = itemdb::kBlockSize;

// The index is a run of these packed references, one per item in plan order, so an item's position
// in the index is its number.
void PutItemRef(std::string& out, const itemdb::ItemRef& ref) {
  const itemdb::ItemRefBytes bytes = itemdb::PackItemRef(ref);
  out.append(bytes.begin(), bytes.end());
}

// Each Write takes the next size bytes from at. Callers pass whole records: banks are padded to
// kBlock, and the question names are one record of their own length.
void WriteRecords(platform::FileSystem& files, const char* name, const std::string& bytes, std::size_t size) {
  platform::RecordFile file;
  file.Assign(files, name, size);
  file.Create();
  for (std::size_t at = 0; at < bytes.size(); at += size) file.Write(bytes.data() + at);
  file.Close();
}

// Lines are written in the order given, one WriteLine each.
void WriteText(platform::FileSystem& files, const std::string& name, const std::vector<std::string>& lines) {
  platform::TextFile file;
  file.Assign(files, name);
  file.Create();
  for (const std::string& line : lines) file.WriteLine(line);
  file.Close();
}

// Bytes compare as unsigned, so code page bytes above 127 sort after ASCII rather than before it.
// A shorter key that is a prefix sorts first, so "AB" comes before "ABC".
bool KeyLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// The students of an existing student file: their names and record numbers.
// A student file that is there but cannot be read stops the build: the new
// key file would lose its students.
std::vector<std::pair<std::string, std::int16_t>> ReadStudents(platform::FileSystem& dir) {
  std::vector<std::pair<std::string, std::int16_t>> kept;
  platform::RecordFile file;
  file.Assign(dir, students::kStudentFileName, students::kStudentRecordSize);
  // A nonzero result is an error code. A missing student file only means there are no students to
  // keep, and gives an empty list.
  if (const int e = file.TryOpenReadOnly()) {
    if (e == platform::kFileNotFound) return kept;
    platform::RaiseIoError(e, students::kStudentFileName, "opening");
  }
  // Records are read in order, so n is each student's record number in the student file.
  const std::int32_t count = file.Size();
  for (std::int32_t n = 0; n < count; ++n) {
    students::StudentBytes bytes{};
    file.Read(bytes.data());
    std::string name = students::UnpackStudent(bytes).Name;
    // Records with an empty name hold no student and are left out. The kept students keep their
    // record positions, with gaps where records were empty.
    if (!name.empty()) kept.emplace_back(std::move(name), static_cast<std::int16_t>(n));
  }
  file.Close();
  return kept;
}

// Items get key records 0, 1, 2, … in plan order, the same order in which WriteDataDirectory
// appends index entries, so key record n names index entry n. Students keep their student-file
// record numbers.
void WriteKeyFile(platform::FileSystem& files, const DataPlan& plan,
                  const std::vector<std::pair<std::string, std::int16_t>>& students, Diagnostics& diag,
                  BuildFigures& figures) {
  std::vector<std::pair<std::string, std::int16_t>> keys;
  std::set<std::string> itemKeys;
  std::int16_t record = 0;
  for (const BankPlan& bank : plan.banks)
    for (const Item& item : bank.items) {
      keys.emplace_back(item.key, record++);
      itemKeys.insert(item.key);
    }
  for (const auto& student : students) {
    // One key can lead to only one record, so the item keeps the name and the student is dropped.
    if (itemKeys.count(student.first)) {
      diag.Warn(
          {}, "student \"" + student.first + "\" has the name of an item key and will have to sign on anew");
      continue;
    }
    keys.push_back(student);
    ++figures.studentsKept;
  }
  // Shorter keys first: a key never arrives after longer keys that begin with it.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return KeyLess(a.first, b.first); });

  itemdb::KeyFile kf(files);
  kf.Open();
  // A refused key is recorded in diag, not thrown. The caller checks diag.Failed before anything
  // is synced or swapped.
  for (const auto& [key, number] : keys)
    if (!kf.AddKeyRecord(key, number)) diag.Error({}, "the key file refused the key \"" + key + "\"");
  // Every key must be found again, as the program will look for it.
  for (const auto& [key, number] : keys) {
    // The key must be found, and it must lead to the record it was added with. Finding another
    // record counts as an error too.
    const itemdb::KeySearchResult found = kf.KeySearch(itemdb::KeySearchMode::kFind, key);
    if (found.outcome != itemdb::KeySearchOutcome::kFound || found.record != number)
      diag.Error({}, "the key \"" + key + "\" is not found again in the new key file");
  }
  kf.Close();
}

// Reads the bank list of the old directory, whose lines have the form "bank#fileName" as written
// below. It returns the part after the first '#' in upper case. If the list cannot be opened, the
// set is empty.
std::set<std::string> BanksListedIn(platform::FileSystem& dir) {
  std::set<std::string> banks;
  platform::TextFile list;
  list.Assign(dir, itemdb::kBankListName);
  if (list.TryOpenRead() != 0) return banks;  // no old banks to remove
  while (!list.Eof()) {
    const std::string line = list.ReadLine(std::string::npos);
    // Lines without a '#' add nothing.
    if (const std::size_t hash = line.find('#'); hash != std::string::npos)
      banks.insert(platform::UpperLetters(line.substr(hash + 1)));
  }
  list.Close();
  return banks;
}

}  // namespace

bool WriteDataDirectory(platform::FileSystem& disk, const DataPlan& plan, const std::string& outDir,
                        Diagnostics& diag, BuildFigures& figures, const BeforeSwap& beforeSwap) {
  // All lines are gathered before any bank is encoded, so that one word table serves every bank.
  std::vector<std::string> allLines;
  for (const BankPlan& bank : plan.banks)
    for (const Item& item : bank.items) allLines.insert(allLines.end(), item.lines.begin(), item.lines.end());
  const itemdb::WordTable table = ChooseWordTable(allLines);
  const WordCoder coder = CoderFor(table);

  std::string index;
  std::vector<std::string> banks;  // each bank file's bytes
  for (const BankPlan& bank : plan.banks) {
    std::string encoded;
    for (const Item& item : bank.items) {
      const std::size_t at = encoded.size();
      // The block number must fit in an int16 of the item reference.
      if (at / kBlock > 32767) {
        diag.Error(item.place, "bank " + bank.fileName + " grows past 32767 blocks");
        return false;
      }
      // A 1-based offset in the block. With blocks of B bytes, an item starting at byte 3B+5 of
      // its bank gets block 3, offset 6.
      PutItemRef(index, {static_cast<std::int16_t>(bank.bank), static_cast<std::int16_t>(at / kBlock),
                         static_cast<std::int16_t>(at % kBlock + 1)});
      for (const std::string& line : item.lines) {
        EncodeLine(coder, line, encoded);
        // This counts each line plus one LF, so a 10-byte line adds 11.
        figures.textBytes += line.size() + 1;
        if (figures.keepText) figures.text += line + '\n';
      }
      ++figures.items;
    }
    figures.bankBytes += encoded.size();
    // The end of the bank reads as Ctrl-Z, which ends the last item.
    encoded.append((kBlock - encoded.size() % kBlock) % kBlock, static_cast<char>(itemdb::kBankEnd));
    figures.bankFileBytes += encoded.size();
    banks.push_back(std::move(encoded));
  }

  const fs::path given(outDir);
  // A relative outDir is resolved against disk's current directory, not the process's.
  const fs::path target =
      (given.is_absolute() ? given : fs::path(disk.CurrentDirectory()) / given).lexically_normal();
  // A trailing slash leaves no filename. For "/a/b/", the parent path "/a/b" is used instead,
  // giving parent "/a" and leaf "b", the same as for "/a/b".
  const fs::path parent = target.has_filename() ? target.parent_path() : target.parent_path().parent_path();
  const std::string leaf = (target.has_filename() ? target : target.parent_path()).filename().string();
  const fs::path finalDir = parent / leaf;
  // Declared outside the try so that the catch can remove whatever working directory was made.
  std::string work;
  try {
    const bool exists = disk.IsDirectory(finalDir.string());
    std::unique_ptr<CourseSwap> swap;
    if (exists) {
      // An existing directory is claimed first, so that no student can be
      // added between the reading of its students and the swap. The new
      // files are made inside it, so that they take its group and
      // permissions, as the program's own files do.
      swap = std::make_unique<CourseSwap>(finalDir.string(), disk);
      // A failed claim returns before any working directory exists.
      if (!swap->Claim(outDir, diag)) return false;
      RemoveLeftWorkDirectories(disk, finalDir.string());
      // Inside the target, so the new files take its group and permissions.
      work = MakeWorkDirectory(disk, (finalDir / kMakeWorkStem).string());
    } else {
      // A new target needs its parent. The working directory is a hidden sibling, "." + leaf +
      // stem, so the later Rename stays within one directory.
      if (const int e = disk.MakeDirectories(parent.string())) {
        diag.Error({outDir, 0}, DescribeFileError("cannot create " + parent.string(), e));
        return false;
      }
      work = MakeWorkDirectory(disk, (parent / ("." + leaf + kMakeWorkStem)).string());
    }
    if (work.empty()) {
      diag.Error({outDir, 0},
                 "cannot create a working directory in " + (exists ? finalDir : parent).string());
      return false;
    }
    // Old is read only when the target exists: for its students here, and for its bank list at the
    // swap.
    platform::FileSystem old(exists ? finalDir.string() : work, disk);
    // Students are read only after the claim, so the list cannot miss a student added during the
    // build.
    const auto students = exists ? ReadStudents(old) : std::vector<std::pair<std::string, std::int16_t>>{};
    platform::FileSystem files(work, disk);
    WriteRecords(files, itemdb::kWordTableName, WordTableBytes(table), kBlock);
    std::vector<std::string> bankList;
    for (std::size_t b = 0; b < banks.size(); ++b) {
      WriteRecords(files, plan.banks[b].fileName.c_str(), banks[b], kBlock);
      // The "bank#fileName" form that BanksListedIn reads back.
      bankList.push_back(std::to_string(plan.banks[b].bank) + "#" + plan.banks[b].fileName);
    }
    WriteText(files, itemdb::kBankListName, bankList);
    // Records of kItemRefSize, one per item, in the order the banks were encoded.
    WriteRecords(files, itemdb::kItemIndexName, index, itemdb::kItemRefSize);
    WriteKeyFile(files, plan, students, diag, figures);
    WriteText(files, "QEB~MSG.TXT", plan.messageFile);
    WriteText(files, "TAMB.TXT", plan.closingFile);
    WriteText(files, "QEB~PRS.FIL", plan.codeFile);
    WriteText(files, "QEB~PRE.FIL", plan.prescriptionFile);
    const std::string names = students::PackQuestionNames(plan.questionNames);
    // The packed names are written as a single record as long as the whole string.
    WriteRecords(files, students::kQuestionNamesFileName, names, names.size());
    // Errors from the key file and other writers arrive in diag rather than as exceptions, so they
    // are checked here.
    if (diag.Failed()) {
      RemoveWorkDirectory(disk, work);
      return false;
    }
    // The files a program makes on first use, where the directory lacks
    // them, come in with the course, so that students who may write its
    // files but not its names lack none.
    std::vector<std::string> made;
    std::string failed;
    // The first-use files are made in the new directory. When the target exists, its file system
    // is passed as well; failed names the file that could not be made.
    if (const int e = MakeFirstUseFiles(files, exists ? swap->Files() : files, made, failed))
      platform::RaiseIoError(e, failed, "creating");
    // The new files reach the disk, and their names in the working
    // directory too, before any name points at them.
    if (const int e = SyncEveryFile(files)) platform::RaiseIoError(e, work, "flushing the new course in");
    if (const int e = files.SyncDirectory()) platform::RaiseIoError(e, work, "flushing");
    // An empty beforeSwap is skipped. A false result drops the build without an error.
    if (beforeSwap && !beforeSwap(files)) {
      RemoveWorkDirectory(disk, work);
      return false;
    }
    if (!exists) {
      // Renaming the synced working directory makes the new target appear whole or not at all.
      if (const int e = disk.Rename(work, finalDir.string())) {
        // Another build into the same new directory got there first: its
        // course stays, this one is dropped.
        if (!disk.IsDirectory(finalDir.string())) platform::RaiseIoError(e, finalDir.string(), "creating");
        RemoveWorkDirectory(disk, work);
        diag.Error({outDir, 0}, "another build made " + finalDir.string() +
                                    " first, while this one ran; nothing was changed (run qeb-make again to "
                                    "replace its course)");
        return false;
      }
      platform::FileSystem parentDir(parent.string(), disk);
      // The parent is synced so that the new directory's name reaches the disk too.
      if (const int e = parentDir.SyncDirectory()) platform::RaiseIoError(e, parent.string(), "flushing");
    } else {
      // The old bank list is passed so that Replace knows which old bank files to remove.
      if (const int e = swap->Replace(work, BanksListedIn(old)))
        platform::RaiseIoError(e, finalDir.string(), "replacing the course in");
      // Whatever remains of the working directory after the swap is removed.
      RemoveWorkDirectory(disk, work);
    }
  } catch (const platform::IoError& e) {
    // Every IoError raised by the writers, syncs or swap lands here; the working directory is
    // removed and the report goes to diag.
    RemoveWorkDirectory(disk, work);
    diag.Error({outDir, 0}, e.Report());
    return false;
  }
  return true;
}

}  // namespace qeb::course
