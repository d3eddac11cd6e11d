// What qeb-web settles before it serves: which program it runs, the data
// directory's link to it, whether the directory holds a course, the
// course's title line, and the program's environment.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace qeb::web {

// The data directory's link to the program: its name is the program's
// argv[0], by which the program finds its data.
inline constexpr const char* kProgramLink = "QEB";

// The program beside qeb-web: in the build tree qeb-web lies in a folder
// below the program's, once installed in the same folder. selfPath is
// qeb-web's own file. Empty when neither holds an executable qeb.
std::string FindProgram(const std::string& selfPath);

// The lines the program itself gives when dataDir holds no course, or none.
std::optional<std::vector<std::string>> NoCourseLines(const std::string& dataDir);

// What every tab's program would say and end with, in a class's directory
// that lacks a file the program makes on first use while this account may
// not make it: the missing file and the command that completes the
// directory. None for a complete directory, or one this account may complete.
std::optional<std::vector<std::string>> IncompleteDirectoryLines(const std::string& dataDir);

// Makes dataDir's link QEB to program when it has none, for the students
// who start the program on a console; a link there stays as it is (qeb-web
// never runs what it leads to). 0, or an I/O error number other than the
// refusal of a directory that this account may not change.
int LinkProgram(platform::FileSystem& dataDir, const std::string& program);

// "Velmor QEB Assessment Test: World Geography, General Science" from the
// tests of the course in dataDir.
std::string CourseTitle(const std::string& dataDir);

// The program's whole environment: a terminal of xterm's kind, a UTF-8
// locale, a fixed search path, the announcements of what each screen means,
// qeb-web's account's home, and the print command when qeb-web has one
// (home and printCommand may be null).
std::vector<std::string> ProgramEnvironment(const char* printCommand, const char* home = nullptr);

}  // namespace qeb::web
