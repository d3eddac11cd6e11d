// One test of the section "Capitals" of "Geography" being given to ANN LEE,
// who is signed on as after sign-on, with the section chosen from the menu.
#pragma once

#include <string>
#include <vector>

#include "screen/menu_record.h"
#include "students/student_file.h"
#include "taking/section_data.h"
#include "taking/test_administration.h"
#include "taking/test_options.h"

namespace qeb::taking {

struct TestRun {
  explicit TestRun(const std::vector<support::ItemPlan>& items) : rig(SectionData(items)) {
    students::StudentState& st = rig.q.students;
    students::ReadStudentRecord(st, 0);
    st.CurrentStudent = true;
    st.CurrentRecord = 0;
    results::ResultsState& r = rig.q.results;
    r.CurrentTestTitle = "Geography";
    screen::MenuReset(r.SectionMenu);
    r.SectionMenu.ItemCount = 3;
    r.SectionMenu.Item(1).Lines[0] = " A - Capitals   ";
    r.LastSectionChoice = 1;
  }

  // Gives the test of these questions, in this order, numbered 1, 2, ...,
  // with a chain for slots answers (one more than the questions, as a
  // section item gives).
  void Give(const std::vector<std::string>& keys, const std::string& script) {
    rig.Type(script);
    questions = QuestionList(rig.q.services.Nodes, keys);
    chain =
        BuildResponseChain(rig.q.students.ResponsePool, static_cast<int>(keys.size()) + 1, "ANN LEE", "sec");
    AdministerTest(rig.q.Session(), questions, chain, {});
  }

  // The answer codes stored for questions 1 to n.
  std::string Codes(int n) const {
    std::string codes;
    for (int q = 1; q <= n; ++q) {
      std::uint8_t code = 0;
      students::GetAnswer(static_cast<std::int16_t>(q), chain, code);
      codes += static_cast<char>(code);
    }
    return codes;
  }

  std::string Row(const std::string& snap, int row) const { return platform::ScreenRow(rig.Snap(snap), row); }

  CourseRig rig;
  common::LineList questions = nullptr;
  students::ResponseChain chain = nullptr;
};

}  // namespace qeb::taking
