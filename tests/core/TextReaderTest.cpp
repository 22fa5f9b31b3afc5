// The data files' tokenizer: the fields the formats convert, and for a reader that asks for
// them the line of each token and record, blank lines, tabs and carriage returns included,
// the last token's line kept at the end of the file; the blocks' reading, which asks for
// none, takes the same fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "TextReader.h"

namespace {

FILE* openText(const char* text) { return fmemopen(const_cast<char*>(text), std::strlen(text), "r"); }

const char* const Partition = "\n2\r\n\n low\t0 0 4 6\n\n  high 4 6\n10 10\n\n";

TEST(TextReader, CountsTheLineOfEachTokenAndRecord) {
  FILE* file = openText(Partition);
  TextPosition at;
  int count = 0;
  ASSERT_TRUE(ScanInteger(file, &count, &at));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(at.tokenLine, 2);
  NameToken name;
  double numbers[4];
  ASSERT_EQ(ScanNamedRecord(file, &name, numbers, 4, &at), 5);
  EXPECT_STREQ(name.text, "low");
  EXPECT_EQ(at.recordLine, 4);
  ASSERT_EQ(ScanNamedRecord(file, &name, numbers, 4, &at), 5);
  EXPECT_EQ(at.recordLine, 6) << "a record that goes on over a line break starts where its name does";
  EXPECT_EQ(at.tokenLine, 7);
  EXPECT_EQ(numbers[3], 10);
  EXPECT_TRUE(AtEndOfFile(file, &at));
  EXPECT_EQ(at.line, 9) << "every line break counted";
  EXPECT_FALSE(ScanName(file, &name, &at));
  EXPECT_EQ(at.tokenLine, 7) << "the end of the file keeps the last token's line";
  std::fclose(file);
}

TEST(TextReader, ReadsTheSameFieldsWithoutAPosition) {
  FILE* counted = openText(Partition);
  FILE* plain = openText(Partition);
  TextPosition at;
  int a = 0, b = 0;
  ASSERT_TRUE(ScanInteger(counted, &a, &at) && ScanInteger(plain, &b));
  EXPECT_EQ(a, b);
  for (int record = 0; record < 3; ++record) {
    NameToken x, y;
    double u[4] = {}, v[4] = {};
    EXPECT_EQ(ScanNamedRecord(counted, &x, u, 4, &at), ScanNamedRecord(plain, &y, v, 4)) << record;
    EXPECT_STREQ(x.text, y.text);
    EXPECT_EQ(std::memcmp(u, v, sizeof u), 0);
  }
  std::fclose(counted);
  std::fclose(plain);
}

TEST(TextReader, ANameLongerThanItsSlotKeepsItsLengthAndItsFirstCharacters) {
  FILE* file = openText("abcdefghijklmnopqrstuvwxyz0123456789 1");
  NameToken name;
  ASSERT_TRUE(ScanName(file, &name));
  EXPECT_EQ(name.length, 36u);
  EXPECT_EQ(std::strlen(name.text), size_t(MaxNameLength));
  double value = 0;
  EXPECT_TRUE(ScanNumber(file, &value));
  EXPECT_EQ(value, 1);
  std::fclose(file);
}

} // namespace
