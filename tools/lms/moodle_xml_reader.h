// Questions in the Moodle XML format:
//
//   <quiz>
//     <question type="category"><category><text>$course$/top/Geography</text></category></question>
//     <question type="multichoice">
//       <name><text>geo-1</text></name>
//       <questiontext format="html"><text><![CDATA[<p>Capital of France?</p>]]></text></questiontext>
//       <answer fraction="100"><text>Paris</text></answer>
//       <answer fraction="0"><text>Rome</text></answer>
//     </question>
//   </quiz>
//
// Multiple-choice questions with one right answer and true/false questions
// are read; other kinds are skipped with a warning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/course_model.h"
#include "shared/diagnostics.h"

namespace qeb::course {

// Reads the questions of one file, only those of category (and its
// subcategories) when it is not empty; problems go to diag with fileName:line.
std::vector<Question> ReadMoodleXml(std::string_view content, const std::string& fileName, Diagnostics& diag,
                                    const std::string& category = "");

}  // namespace qeb::course
