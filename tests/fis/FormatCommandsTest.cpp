// trapeze import and export in the formats other than .fis: told by the extension or by
// --format, refused with nothing written, and read back as they were written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"

namespace {

// A file that can't be opened reads as an empty string here, with no error, so the tests assert
// the command's exit code before they compare what it wrote.
std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string controller(const std::string& name) { return SourcePath("tests/fis/controllers/" + name); }

TEST(FormatCommands, TheExtensionOrFormatTellsTheFormatBothWays) {
  TempDir dir;
  HostResult imported = RunHost({"import", controller("tipper.fll"), "-o", dir.file("by-extension")});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  // The copy holds the same text under .txt, an extension that does not lead to FLL, so only
  // --format can tell how to read it. The name is given as FLL here and as fll in the export
  // below, and both spellings must work.
  std::string copy = dir.write("tipper.txt", readFile(controller("tipper.fll")));
  HostResult told = RunHost({"import", copy, "-o", dir.file("told"), "--format", "FLL"});
  ASSERT_EQ(told.exitCode, 0) << told.err;
  EXPECT_EQ(readFile(dir.file("told/tip.rules.txt")), readFile(dir.file("by-extension/tip.rules.txt")));
  // The text that imported a moment ago is refused once neither its extension nor an option says
  // FLL, and not even the output directory is left behind.
  HostResult asFis = RunHost({"import", copy, "-o", dir.file("as-fis")});
  EXPECT_EQ(asFis.exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.file("as-fis")));

  // The same controller is exported twice: once to a file, where .fll tells the format, and once
  // without -o, where --format tells it and the text goes to standard output. The two texts must
  // be identical.
  HostResult toFile = RunHost({"export", dir.file("by-extension/tipper.json"), "tip", "-o", dir.file("tip.fll")});
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  HostResult toOutput = RunHost({"export", dir.file("by-extension/tipper.json"), "tip", "--format", "fll"});
  ASSERT_EQ(toOutput.exitCode, 0) << toOutput.err;
  EXPECT_EQ(toOutput.out, readFile(dir.file("tip.fll")));
  // rfind with position 0 can match only at the very start, so this tests a prefix without
  // searching the rest of the text.
  EXPECT_EQ(toOutput.out.rfind("Engine: tip\n", 0), 0u);

  HostResult fcl = RunHost({"export", dir.file("by-extension/tipper.json"), "tip", "-o", dir.file("tip.fcl")});
  ASSERT_EQ(fcl.exitCode, 0) << fcl.err;
  EXPECT_EQ(readFile(dir.file("tip.fcl")).rfind("// tip, written by Trapeze\nFUNCTION_BLOCK tip\n", 0), 0u);
  // This closes the round trip: rules that went from FLL to the model, out to FCL and in again
  // must give the same rules file as the first import.
  HostResult back = RunHost({"import", dir.file("tip.fcl"), "-o", dir.file("from-fcl")});
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(readFile(dir.file("from-fcl/tip.rules.txt")), readFile(dir.file("by-extension/tip.rules.txt")));
}

TEST(FormatCommands, AnUnknownFormatIsAUsageError) {
  TempDir dir;
  HostResult imported = RunHost({"import", controller("tipper.fll"), "-o", dir.file("out"), "--format", "xml"});
  EXPECT_EQ(imported.exitCode, 2);
  EXPECT_EQ(imported.err.rfind("trapeze: import: --format takes fis|fcl|fll, not xml\n", 0), 0u) << imported.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  // Nothing in this test writes none.json, yet the complaint is about the format, so --format has
  // to be checked before the model is read.
  HostResult exported = RunHost({"export", dir.file("none.json"), "tip", "--format", "xml"});
  EXPECT_EQ(exported.exitCode, 2);
  EXPECT_EQ(exported.err.rfind("trapeze: export: --format takes fis|fcl|fll, not xml\n", 0), 0u) << exported.err;
}

TEST(FormatCommands, ARefusedFllFileWritesNothingAndNamesTheLine) {
  TempDir dir;
  std::string text = readFile(controller("tipper.fll"));
  // 16 is the length of "AlgebraicProduct", and only its first occurrence is replaced. The swap
  // adds no line break, so the line numbers in the message below are still those of tipper.fll. If
  // the word were gone from that file, replace would throw.
  std::string bad = dir.write("bad.fll", text.replace(text.find("AlgebraicProduct"), 16, "Minimum"));
  HostResult result = RunHost({"import", bad, "-o", dir.file("out")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "trapeze: import: " + bad +
                            ": line 25: conjunction 'Minimum' is not mapped for the Sugeno rule of line 29, which has several "
                            "premises; Trapeze's Sugeno rules take their product; nothing written\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

} // namespace
