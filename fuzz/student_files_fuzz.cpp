// The student, response and details files as sign-on, the section report
// and the saving of a test read them: any key file, student file, response
// file and details file, with any name and answers at the prompts, ends in
// a signed-on student, a refusal, or the I/O error report; chains of any
// shape are walked to an end; the details of every record read back are
// the saved ones or unknown; nothing crashes or hangs.
//
// Input, parts cut at "\n@@\n": the name, the key file, the student file,
// the response file, the keys typed, the details file (none when empty).
#include <cstdint>
#include <string>

#include "common/exit_request.h"
#include "common/line_list.h"
#include "fuzz_support.h"
#include "itemdb/item_db.h"
#include "itemdb/key_file.h"
#include "platform/headless.h"
#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "results/results_state.h"
#include "results/section_report.h"
#include "screen/menu_record.h"
#include "students/sign_on.h"
#include "students/student_file.h"
#include "students/test_details.h"

namespace {

// The name as sign-on builds it: capitals and apostrophes, one blank.
std::string SignOnName(std::string_view raw) {
  std::string name;
  for (char c : raw) {
    c = qeb::platform::UpperLetter(c);
    if (qeb::platform::IsUpperLetter(c) || c == '\'' || (c == ' ' && name.find(' ') == std::string::npos))
      name += c;
  }
  return name.substr(0, 12);
}

// A saved chain's records read back with their details: the saved ones,
// whatever the details file held before.
void CheckDetails(qeb::platform::FileSystem& fs, const qeb::students::ResponseChain chain,
                  const qeb::students::TestDetails& saved) {
  using namespace qeb::students;
  if (chain == nullptr || chain->RecNo == kNoRecord) return;
  DetailsFile details;
  details.Read(fs);
  for (const ResponseNode* node = chain; node != nullptr; node = node->Next)
    if (details.For(node->RecNo, node->Record) != saved) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qeb;
  static const fuzzing::WorkDir dir("students");
  const std::vector<std::string> parts = fuzzing::SplitInput(data, size, 6);
  dir.Clear();
  fuzzing::WriteHostFile(dir.path / "QEB~KEY.FIL", parts[1].substr(0, 64 * 128));
  fuzzing::WriteHostFile(dir.path / "QEB~STU.DAT", parts[2]);
  fuzzing::WriteHostFile(dir.path / "QEB~RSP.DAT", parts[3]);
  if (!parts[5].empty()) fuzzing::WriteHostFile(dir.path / "QEB~DET.DAT", parts[5]);

  platform::HeadlessMachine pc(dir.path.string());
  screen::Screen screen(pc.machine.console, pc.keys);
  pc.keys.Type(fuzzing::KeyScript(parts[4], 64));
  common::NodePool nodes;
  itemdb::ItemDb db(pc.machine.files, nodes);
  students::StudentState st;
  results::ResultsState results;
  screen::MenuReset(results.SectionMenu);
  results.SectionMenu.Item(1).Lines[0] = " A - Section one ";
  results.LastSectionChoice = 1;
  try {
    db.keyFile.Open();
    students::OpenStudentFile(pc.machine.files, st);
    st.StudentName = SignOnName(parts[0]);
    const std::size_t blank = st.StudentName.find(' ');
    st.FirstName = st.StudentName.substr(0, blank);
    st.LastName = blank == std::string::npos ? std::string() : st.StudentName.substr(blank + 1);
    if (!st.StudentName.empty()) students::FindOrAddStudent(screen, db, st);
    if (st.CurrentStudent) {
      common::LineNode section;
      section.Text = "S1";
      results::SectionReport(screen, pc.machine.files, st, results, section);
      students::ResponseChain chain = nullptr;
      students::ResponseChain* tail = &chain;
      for (std::int16_t base : {0, 66}) {
        *tail = students::NewResponseNode(st.ResponsePool);
        (*tail)->Record.Name = st.StudentName;
        (*tail)->Record.SectionKey = "S1";
        (*tail)->Record.QuestionBase = base;
        (*tail)->Record.Answers[0] = '1';
        tail = &(*tail)->Next;
      }
      const students::TestDetails details{1, 2, 3, "fuzz"};
      students::SaveResponses(pc.machine.files, db, st, chain, details);
      CheckDetails(pc.machine.files, chain, details);
      students::FreeResponseChain(st.ResponsePool, chain);
    }
  } catch (const platform::IoError&) {
  } catch (const platform::ScriptExhausted&) {
  } catch (const common::ExitRequest&) {
  }
  return 0;
}
