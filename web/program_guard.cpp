/*
 * Checks that no account but root or the given account can swap the program file for another, by
 * looking at the file and then at each folder above it up to "/". At each step the parent folder's
 * status is read: it must be owned by root or the account, and others may not write it, unless it
 * is sticky and the entry it holds belongs to root or the account. The folder then becomes the
 * entry for the next, higher step, and the first refusal is returned as one line ending in the
 * command that closes it.
 */
#include "program_guard.h"

#include <filesystem>

#include "platform/path_status.h"

namespace qeb::web {

namespace {

// Owner 0 is root, so only root and the account itself pass.
bool Trusted(unsigned owner, unsigned account) {
  return owner == 0 || owner == account;
}

std::string Refusal(const std::string& program, const std::string& why) {
  return "qeb-web: will not run " + program + ": " + why;
}

}  // namespace

std::optional<std::string> ProgramReplaceable(const std::string& program, unsigned account) {
  platform::PathStatus entry;
  // A status that cannot be read refuses the program rather than letting it pass.
  if (platform::ReadPathStatus(program, entry) != 0) return Refusal(program, "it cannot be found.");
  if (!Trusted(entry.owner, account))
    return Refusal(program, "it belongs to user " + std::to_string(entry.owner) +
                                ", who could replace it. Fix: chown root " + program);
  if (entry.WritableByOthers())
    return Refusal(program, "other accounts can write it. Fix: chmod go-w " + program);
  std::filesystem::path path(program);
  // Climbs one folder per pass: for "/opt/qeb/qeb" it checks "/opt/qeb", then "/opt", then "/".
  // The path "/" has no relative part, so the loop ends after "/" is checked.
  while (path.has_relative_path()) {
    const std::filesystem::path folder = path.parent_path();
    platform::PathStatus status;
    if (platform::ReadPathStatus(folder.string(), status) != 0)
      return Refusal(program, "the folder " + folder.string() + " cannot be examined.");
    if (!Trusted(status.owner, account))
      return Refusal(program, "the folder " + folder.string() + " belongs to user " +
                                  std::to_string(status.owner) +
                                  ", who could replace what is in it. Fix: chown root " + folder.string() +
                                  ", or install the program in a folder of root's");
    // In a sticky folder only the entry's owner, the folder's owner and root may remove or rename
    // the entry, so a writable sticky folder passes when the entry below it (the file on the first
    // pass) belongs to root or the account.
    if (status.WritableByOthers() && !(status.Sticky() && Trusted(entry.owner, account)))
      return Refusal(program, "other accounts can write the folder " + folder.string() + " and replace " +
                                  path.string() + " in it. Fix: chmod go-w " + folder.string() +
                                  ", or install the program in a folder of root's");
    // The folder becomes the entry whose owner the next folder's sticky test asks about.
    entry = status;
    path = folder;
  }
  return std::nullopt;
}

}  // namespace qeb::web
