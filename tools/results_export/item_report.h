// The question analysis of "qeb-results items" in its three forms: an
// aligned table for the terminal, CSV for a spreadsheet (one row per
// question, the section's figures repeated on each), and JSON:
//   {"sections": [{"key", "test", "title", "scored_tests", "mean", "tests",
//     "followed_mean", "median", "sd", "kr20", "sem", "left_out",
//     "without_version", "unreadable",
//     "questions": [{"position", "key", "text", "answer", "attempts",
//       "correct", "facility", "discrimination", "upper_lower",
//       "choices": {"A": n, ...}, "skipped", "upper_choices": {...},
//       "flags": ["too easy", ...]}]}]}
// Percentages are numbers from 0 to 100 (discrimination and upper_lower
// from -100), kr20 a coefficient; what cannot be computed is null. "mean"
// is the mean score of the scored tests as saved, the figure summary and
// the class report give; "followed_mean" the tests' mean over the
// questions followed to today's (question_analysis.h).
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

#include "class_results.h"
#include "question_analysis.h"

namespace qeb::results_export {

// The table for a person; with columns, the width of the terminal it goes
// to: a table wider than that gets short headings and each question's
// text on a line of its own, and every line fits.
void WriteItemsText(std::ostream& out, const ClassResults& results,
                    const std::vector<SectionAnalysis>& sections, Attempts attempts,
                    std::optional<std::size_t> columns = std::nullopt);
void WriteItemsCsv(std::ostream& out, const ClassResults& results,
                   const std::vector<SectionAnalysis>& sections);
void WriteItemsJson(std::ostream& out, const ClassResults& results,
                    const std::vector<SectionAnalysis>& sections);

// The letters a question's choices are counted under: its own choices, and
// any other letter some test chose (the question had more choices when it
// was taken).
int LettersShown(const QuestionResult& q);

}  // namespace qeb::results_export
