// The code file: which lines define codes, and that its last line never does.
#include "results/prescription_codes.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace qeb::results {
namespace {

TEST(LoadPrescriptions, TakesCodeLinesButNeverTheFilesLastLine) {
  support::ScratchDir dir;
  // Of these five lines only the two %01 lines become codes, so the list holds two, with the later
  // text at index 1: %1x and the bare %02 give none, and %03 is dropped as the file's last line.
  dir.WriteFile(
      kPrescriptionCodeFile,
      "%01Read chapter 3 of the manual.\r\n%1xRead more.\r\n%02\r\n%01Second text\r\n%03Last line\r\n");
  platform::FileSystem fs(dir.path());
  PrescriptionCodes codes;
  ASSERT_TRUE(LoadPrescriptions(fs, codes));
  EXPECT_EQ(LookupPrescriptionCode(codes, "01"), "Read chapter 3 of the manual.");
  EXPECT_EQ(LookupPrescriptionCode(codes, "03"), "");
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[1].CodeText, "Second text");
}

TEST(LoadPrescriptions, AMissingFileIsNoError) {
  support::ScratchDir dir;
  platform::FileSystem fs(dir.path());
  PrescriptionCodes codes;
  // Without a code file the load reports false and leaves the list empty.
  EXPECT_FALSE(LoadPrescriptions(fs, codes));
  EXPECT_TRUE(codes.empty());
}

}  // namespace
}  // namespace qeb::results
