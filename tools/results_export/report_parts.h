// The parts of the class report that every other part shares: the
// questions of a section, and the names and anchors the whole page uses.
// Every text from the data is HTML-escaped here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "class_results.h"
#include "question_analysis.h"

namespace qeb::results_export {

// The colours of the questions' bars.
inline constexpr const char* kFacilityColour = "#6c5ce7";
inline constexpr const char* kKeyColour = "#16a085";          // the right answer's share of the choices
inline constexpr const char* kDistractorColour = "#b2bec3";   // a wrong answer's share
inline constexpr const char* kDistractorColour2 = "#8395a7";  // the next one, to tell them apart

std::string Plural(std::size_t n, const char* one, const char* many);
std::string PercentText(std::optional<int> percentage);
// "World Geography — Rivers and Lakes", or a note for a key the disk no longer has.
std::string SectionName(const Section& section);
// "LEE, ANN".
std::string StudentName(const StudentResults& student);
// The id of the student's part, and the link to it.
std::string StudentAnchor(std::size_t student);

// The Questions part of an analysed section.
std::string QuestionsPart(const SectionAnalysis& analysis, Attempts attempts);

}  // namespace qeb::results_export
