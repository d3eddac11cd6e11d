// qeb-class: the teacher's tool for the terms of a class. "status" tells
// how far a data directory has filled; "archive" keeps its saved tests in an
// archive and starts a new term in it, with the students and their keys kept.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>

#include "class/class_archive.h"
#include "class/class_complete.h"
#include "class/class_merge.h"
#include "class/class_regrade.h"
#include "class/class_status.h"
#include "shared/tool_command_line.h"
#include "shared/tool_exit_codes.h"

// Builds one CLI11 subcommand per action. Each callback makes a FileSystem on the current
// directory, runs its action and stores that action's result in exitCode, which RunCommandLine is
// handed after the subcommands are set up.
int main(int argc, char** argv) {
  CLI::App app{"A new term for a Velmor QEB data directory: how full it is, and its saved tests archived."};
  app.footer(
      "  qeb-class status DATADIR\n"
      "  qeb-class archive DATADIR ARCHIVEDIR [--keep-last N]\n"
      "  qeb-class regrade DATADIR [--dry-run]\n"
      "  qeb-class complete DATADIR\n"
      "  qeb-class merge DATADIR FROM TO [--dry-run]\n"
      "archive, regrade and merge refuse while a program uses DATADIR; archive never writes over an "
      "ARCHIVEDIR that exists.\n"
      "Exit codes: 0 success, 1 problems found (or DATADIR in use), 2 usage error, 3 data cannot be read.");
  // --version prints the tool name followed by QEB_VERSION.
  app.set_version_flag("--version", std::string("qeb-class ") + QEB_VERSION);
  // Exactly one subcommand must be given; none, or two, is a usage error.
  app.require_subcommand(1, 1);
  // Stays kExitOk unless a callback runs and sets it. The callbacks capture it by reference, which
  // holds because they can only run inside RunCommandLine, while main's frame still exists.
  int exitCode = qeb::course::kExitOk;

  // The option writes into the same string that the callback reads, shared through the pointer
  // that the callback captures by copy.
  auto statusDir = std::make_shared<std::string>();
  CLI::App* status = app.add_subcommand(
      "status",
      "Students, saved tests, how full the files are, the oldest and newest saved test, programs using it.");
  status->add_option("DATADIR", *statusDir, "data directory")->required();
  status->callback([statusDir, &exitCode] {
    qeb::platform::FileSystem disk(std::filesystem::current_path().string());
    exitCode = qeb::class_tool::ShowStatus(disk, *statusDir, std::cout, std::cerr);
  });

  // One request object collects all of archive's arguments; keepLast keeps the default it is given
  // in ArchiveRequest unless --keep-last is passed.
  auto request = std::make_shared<qeb::class_tool::ArchiveRequest>();
  CLI::App* archive = app.add_subcommand("archive",
                                         "Write DATADIR's saved tests to ARCHIVEDIR (a data directory of its "
                                         "own, with the CSV and JSON exports and the "
                                         "class report), then take them out of DATADIR.");
  archive->add_option("DATADIR", request->dataDir, "data directory")->required();
  archive->add_option("ARCHIVEDIR", request->archiveDir, "the archive to make; it must not exist")
      ->required();
  archive
      ->add_option("--keep-last", request->keepLast,
                   "keep each student's last N tests of each section in DATADIR (default 0: none)")
      ->check(CLI::Range(0, 32767));
  archive->callback([request, &exitCode] {
    qeb::platform::FileSystem disk(std::filesystem::current_path().string());
    // Archive is the only action given a clock, the system's own.
    qeb::platform::SystemClock clock;
    exitCode = qeb::class_tool::ArchiveClass(disk, clock, *request, std::cout, std::cerr);
  });
  auto regrade = std::make_shared<qeb::class_tool::RegradeRequest>();
  CLI::App* regradeCommand = app.add_subcommand(
      "regrade",
      "Rescore DATADIR's saved tests by today's keys, following each answer to its question and choice "
      "through the version it was saved on.");
  regradeCommand->add_option("DATADIR", regrade->dataDir, "data directory")->required();
  // The flag sets dryRun to true only when --dry-run is present.
  regradeCommand->add_flag("--dry-run", regrade->dryRun,
                           "only tell per section how many tests would change and by how much");
  regradeCommand->callback([regrade, &exitCode] {
    qeb::platform::FileSystem disk(std::filesystem::current_path().string());
    exitCode = qeb::class_tool::RegradeClass(disk, *regrade, std::cout, std::cerr);
  });
  auto completeDir = std::make_shared<std::string>();
  CLI::App* complete = app.add_subcommand(
      "complete",
      "Make every file a program would make on first use where it is missing, and in a set-group-ID "
      "directory give every file its group, read and write for owner and group alone.");
  complete->add_option("DATADIR", *completeDir, "data directory")->required();
  complete->callback([completeDir, &exitCode] {
    qeb::platform::FileSystem disk(std::filesystem::current_path().string());
    exitCode = qeb::class_tool::CompleteClass(disk, *completeDir, std::cout, std::cerr);
  });
  // FROM and TO are both required positionals, so merge can never run with only one name.
  auto merge = std::make_shared<qeb::class_tool::MergeRequest>();
  CLI::App* mergeCommand = app.add_subcommand(
      "merge",
      "Move every saved test of the name FROM onto the name TO (a student who signed on once under a slip "
      "of the keyboard); FROM keeps its record, without tests.");
  mergeCommand->add_option("DATADIR", merge->dataDir, "data directory")->required();
  mergeCommand->add_option("FROM", merge->from, "the name whose tests move, as the student typed it")
      ->required();
  mergeCommand->add_option("TO", merge->to, "the name that takes them")->required();
  mergeCommand->add_flag("--dry-run", merge->dryRun, "only tell what would move");
  mergeCommand->callback([merge, &exitCode] {
    qeb::platform::FileSystem disk(std::filesystem::current_path().string());
    exitCode = qeb::class_tool::MergeStudents(disk, *merge, std::cout, std::cerr);
  });
  // Parses argv, runs the one chosen callback and gives the exit code; exitCode is passed by
  // reference so that the value a callback stores can reach it.
  return qeb::course::RunCommandLine(app, argc, argv, "qeb-class", exitCode);
}
