// The dialog tables: one per block, each parameter named once, data files named by texts,
// and code names that stand for exactly the codes the core's selectors take; codes truncated
// as every block reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "BlockDialogs.h"
#include "Defuzzification.h"
#include "FuzzyNumbers.h"
#include "Operators.h"

namespace {

// Walks the static dialog tables and holds them against the lookups and selectors that work with
// the same names and codes. One test visits the tables themselves, one runs the code lists against
// their selectors in both directions, and one feeds doubles to the conversions that turn a
// parameter into a code. The tests share no state, only this spelling check, which takes lowercase
// letters with hyphens inside and turns an empty name away before front() and back() would read
// it.
bool isSpelledAsAName(const std::string& name) {
  if (name.empty() || name.front() == '-' || name.back() == '-') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
  return true;
}

TEST(BlockDialogs, EveryBlockHasOneDialogWhoseParametersAndCodesAreNamedOnce) {
  std::set<std::string> blocks;
  for (const BlockDialog* dialog : TabBlockDialog) {
    // insert().second is false for a duplicate, so uniqueness is tested while the set fills, and
    // its final size counts distinct blocks.
    EXPECT_TRUE(blocks.insert(dialog->block).second) << dialog->block;
    // Pointers are compared, so the lookup must return this very table and not an equal one.
    EXPECT_EQ(FindBlockDialog(dialog->block), dialog);
    std::set<std::string> names;
    for (int k = 0; k < dialog->parameterCount; ++k) {
      const DialogParameter& parameter = dialog->parameters[k];
      std::string where = std::string(dialog->block) + " " + parameter.name;
      EXPECT_TRUE(isSpelledAsAName(parameter.name)) << where;
      EXPECT_TRUE(names.insert(parameter.name).second) << where;
      EXPECT_EQ(FindParameter(*dialog, parameter.name), k) << where;
      // An implication written as "or": a parameter that names a data file must be a text. The
      // next check likewise ties code names to numbers.
      EXPECT_TRUE(parameter.file == DataFile::None || parameter.kind == ParameterClass::Text) << where;
      EXPECT_TRUE(parameter.codes.count == 0 || parameter.kind == ParameterClass::Number) << where;
      // A fresh set per parameter lets two parameters share a code name, but not two codes of one
      // list.
      std::set<std::string> codeNames;
      for (int c = 0; c < parameter.codes.count; ++c)
        EXPECT_TRUE(isSpelledAsAName(parameter.codes.codes[c].name) &&
                    codeNames.insert(parameter.codes.codes[c].name).second)
            << where;
    }
  }
  EXPECT_EQ(blocks.size(), 15u);
  EXPECT_EQ(FindBlockDialog("Viewlane"), nullptr) << "a command has no dialog";
  // Zero is a valid position, so an unknown name has to give -1.
  EXPECT_EQ(FindParameter(TabChainSetDialog, "partition"), -1);
}

/* Each list holds exactly the codes from -9 to 9 that its selector takes. */
TEST(BlockDialogs, CodeNamesStandForTheCodesTheSelectorsTake) {
  struct Row {
    const char* list;
    CodeList codes;
    // Lambdas without captures convert to this plain function pointer.
    bool (*selects)(int code);
  };
  const Row rows[] = {
      {"norms", CodesOf(TabNormCode), [](int code) { return SelectNorm(code) != nullptr; }},
      {"conorms", CodesOf(TabConormCode), [](int code) { return SelectConorm(code) != nullptr; }},
      {"operators", CodesOf(TabOperatorCode), [](int code) { return SelectOperator(code) != nullptr; }},
      {"comparisons", CodesOf(TabComparisonCode), [](int code) { return SelectComparison(code) != nullptr; }},
      {"defuzzification methods", CodesOf(TabDefuzzMethodCode),
       [](int code) { return code >= KernelCentres && code <= CentreOfGravity; }},
  };
  // Equality fails both for a named code the selector refuses and for an accepted code without a
  // name.
  for (const Row& row : rows)
    for (int code = -9; code <= 9; ++code)
      EXPECT_EQ(FindCodeName(row.codes, code) != nullptr, row.selects(code)) << row.list << " " << code;
  int code = 0;
  EXPECT_TRUE(FindCode(CodesOf(TabDefuzzMethodCode), "centre-of-gravity", &code));
  EXPECT_EQ(code, CentreOfGravity);
  EXPECT_TRUE(FindCode(CodesOf(TabConormCode), "algebraic-sum", &code));
  EXPECT_EQ(code, -2);
  EXPECT_FALSE(FindCode(CodesOf(TabNormCode), "max", &code));
  EXPECT_STREQ(FindCodeName(CodesOf(TabNormCode), 3), "bounded-difference");
}

TEST(BlockDialogs, CodesAreTruncatedTowardZeroNaNGivingZeroAndSaturatedBeyondInt) {
  const struct {
    double value;
    int code;
  } rows[] = {{1.9, 1},
              {-2.5, -2},
              {-0.5, 0},
              {std::nan(""), 0},
              {1e300, std::numeric_limits<int>::max()},
              {-std::numeric_limits<double>::infinity(), std::numeric_limits<int>::min()},
              {2147483647.5, std::numeric_limits<int>::max()}};
  for (const auto& row : rows) EXPECT_EQ(TruncateCode(row.value), row.code) << row.value;
  // TruncateCode turns NaN into 0, which is a method code here, so this conversion needs its own
  // answer for NaN.
  EXPECT_EQ(DefuzzMethodCode(std::nan("")), -1) << "NaN is no method, not the kernel centres";
  // 5.7 drops to 5, where rounding would give 6.
  EXPECT_EQ(DefuzzMethodCode(5.7), CentreOfGravity);
}

} // namespace
