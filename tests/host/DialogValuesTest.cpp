// A controller block's controller opened from its dialog values, as the host opens
// it: the block's checks and messages, the registrations in the table handed to it, the
// block's bits, and nothing kept after a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogValues.h"
#include "TestSupport.h"

namespace {

// Opens controllers from lists of dialog values and checks what is left behind. text and number
// build the values, OpenBlockController reads the files they name in a given folder and enters
// them in the table, and a RecordingReporter collects the messages. After a success the controller
// can be evaluated and must then be released against the same table; after a failure the table
// pointer is null again and no file stays open.
DialogValue text(const char* value) { return DialogValue{value, 0.0}; }
// Leaves the text pointer null, where text() sets it and gives 0.0 as the number; a value of the
// wrong sort for its place is refused with a message.
DialogValue number(double value) { return DialogValue{nullptr, value}; }

// The first value names two partition files in one text. 1.9 and 5.7 have fractions on purpose:
// the method must come out as 5, cut and not rounded to 6.
const std::vector<DialogValue> TankChainSet = {text("error.txt change.txt"), text("rules.txt"), number(-1), number(1.9),
                                               number(1), text("move.txt"), number(5.7), number(241)};

TEST(BlockController, ATanksDialogValuesOpenItsControllerInTheGivenFolderRegisteringAsTheBlockDoes) {
  RecordingReporter recorder("ChainSet");
  TabReference* table = nullptr;
  Controller controller;
  std::string folder = SourcePath("examples/tank");
  ASSERT_TRUE(OpenBlockController(MamdaniController, TankChainSet.data(), 8, folder.c_str(), table, controller,
                                  recorder.reporter))
      << recorder.last();
  ASSERT_NE(table, nullptr);
  // Entries are numbered in the order of registration: the partitions take 0 and 1, the conclusion
  // symbols 2.
  EXPECT_EQ(table->entryCount, 3) << "the two partitions, then the conclusion symbols";
  EXPECT_EQ(controller.partitions[1].referenceIndex, 1);
  EXPECT_EQ(controller.mamdani.referenceIndex, 2);
  EXPECT_EQ(controller.defuzzifier.method, 5) << "codes and method truncated as the block truncates them";
  EXPECT_STREQ(controller.inputNames[0], "error");
  EXPECT_STREQ(ConclusionName(controller, 4), "openFast");
  /* step 0 of examples/tank: error 0, change 0, controller -2.341876692568865e-17 */
  const double inputs[] = {0.0, 0.0};
  // Starts at a value that is not the result, so that an output left unwritten is noticed.
  double output = 1;
  EXPECT_TRUE(EvaluateController(controller, inputs, &output, recorder.reporter));
  // Compared exactly, although it is nearly zero: the small remainder depends on the order of the
  // floating-point steps, so a change in that order can show here.
  EXPECT_EQ(output, -2.341876692568865e-17);
  ReleaseController(table, controller);
  EXPECT_EQ(table, nullptr) << "the last release frees the table";
}

TEST(BlockController, DialogValuesTheBlockRefusesGiveItsMessagesAndKeepNothing) {
  struct Row {
    const char* what;
    ControllerKind kind;
    std::vector<DialogValue> values;
    const char* message;
  };
  // The last row is the tank's own dialog but for error.txt in the place of move.txt: the file can
  // be read, and the mismatch appears only after entries were made, which must then be taken back.
  const Row rows[] = {
      {"a ChainVal dialog of three values", SugenoController, {text("a"), text("b"), text("c")},
       "[Block] : The block takes 2 parameters, 3 given\n"},
      {"a number for a file", SugenoController, {text("error.txt"), number(1)}, "[Block] : Parameter must be a string\n"},
      {"a text for a code", MamdaniController,
       {text("error.txt"), text("rules.txt"), text("-1"), number(1), number(1), text("move.txt"), number(5), number(9)},
       "[Block] : Parameter must be a number\n"},
      {"an empty rule file name", SugenoController, {text("error.txt change.txt"), text("")},
       "[Block] : The file cannot be opened\n"},
      {"a partition list of no name", SugenoController, {text(""), text("rules.txt")},
       "[Block] : The file cannot be opened\n"},
      {"a failure once registered", MamdaniController,
       {text("error.txt change.txt"), text("rules.txt"), number(-1), number(1), number(1), text("error.txt"), number(5),
        number(241)},
       "[Block] : The number of symbols for the defuzzification file is not coherent with the inference result\n"},
  };
  std::string folder = SourcePath("examples/tank");
  for (const Row& row : rows) {
    RecordingReporter recorder("Block");
    TabReference* table = nullptr;
    Controller controller;
    int files = CountOpenFiles();
    EXPECT_FALSE(OpenBlockController(row.kind, row.values.data(), int(row.values.size()), folder.c_str(), table,
                                     controller, recorder.reporter))
        << row.what;
    // Exactly one message: a refusal must not set off further ones. Its prefix is the name given
    // to the recorder.
    EXPECT_EQ(recorder.messages, std::vector<std::string>{row.message}) << row.what;
    EXPECT_EQ(table, nullptr) << row.what;
    EXPECT_EQ(CountOpenFiles(), files) << row.what;
  }
}

TEST(BlockController, OnlyTheTwoControllerBlocksHaveAKind) {
  // Starts as the other kind, so that the first lookup passes only if it really writes its answer.
  ControllerKind kind = SugenoController;
  EXPECT_TRUE(FindControllerKind("ChainSet", &kind));
  EXPECT_EQ(kind, MamdaniController);
  EXPECT_TRUE(FindControllerKind("ChainVal", &kind));
  EXPECT_EQ(kind, SugenoController);
  EXPECT_FALSE(FindControllerKind("EntailSet", &kind));
}

}  // namespace
