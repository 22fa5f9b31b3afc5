// The one CSV reader: fields as RFC 4180 writes them, line breaks of every kind, a header,
// columns by name or by position, numbers read whole, messages with their line; and reading
// in blocks: records across reads, rows handed over as a pipe gives them, bounded memory.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <string>

#include "CsvReader.h"
#include "TestSupport.h"

namespace {

/* What reading a whole table gives: the header, then each row as "line: v, v", or the
 * first error. */
struct Reading {
  // Stays empty when the columns are taken by position.
  std::vector<std::string> header;
  // Rows handed over before an error stay here beside it.
  std::vector<std::string> rows;
  std::string error;
};

// The values of a block lie in one flat array, row after row, so width must be the number of
// columns taken: with two columns, row 1 begins at index 2. NaN and the infinities are spelled out
// here, which leaves the sign of a NaN out of the comparison.
std::string rowText(const CsvRows& rows, size_t r, size_t width) {
  std::string text = std::to_string(rows.lines[r]) + ":";
  for (size_t c = 0; c < width; ++c) {
    double value = rows.values[r * width + c];
    text += (c ? ", " : " ") + (std::isnan(value) ? std::string("nan") : std::isinf(value) ? std::string(value < 0 ? "-inf" : "inf")
                                                                                              : std::to_string(value));
  }
  return text;
}

/* Reads `path` whole, the columns `names` taken by name (by position when `inOrder`), in
 * blocks of `most` rows. */
Reading readTable(const std::string& path, const std::vector<std::string>& names, bool inOrder = false, size_t most = 3,
                  bool finite = false) {
  Reading reading;
  CsvReader reader;
  CsvColumns columns;
  // Each step runs only if the one before it succeeded, so reading.error holds the first failure.
  // By position there is no header to read, and the comma expression turns the assignment into a
  // true step of the chain.
  bool open = OpenCsvInput(reader, path, false, reading.error) &&
              (inOrder || ReadCsvHeader(reader, reading.header, reading.error)) &&
              (inOrder ? (columns = TakeCsvColumnsInOrder(reader, names), true)
                       : FindCsvColumns(reading.header, names, columns, reading.error));
  // Set only now because taking the columns in order assigns the whole of columns and would undo
  // it.
  columns.finite = finite;
  CsvRows rows;
  for (bool more = open; more;) {
    // The end of the table is a successful read of no rows; a block with fewer than `most` rows
    // does not end the loop.
    more = ReadCsvRows(reader, columns, most, rows, reading.error) && rows.count > 0;
    // Runs after a failed read too, so that rows handed over together with an error are not lost.
    for (size_t r = 0; r < rows.count; ++r) reading.rows.push_back(rowText(rows, r, names.size()));
  }
  CloseCsvInput(reader);
  return reading;
}

TEST(CsvReader, ReadsFieldsAsTheFormatWritesThem) {
  struct Row {
    const char* text;
    std::vector<std::string> header;
    std::vector<std::string> rows; /* the columns "a" and "b" */
  };
  const Row rows[] = {
      {"a,b\n1,2\n3,4\n", {"a", "b"}, {"2: 1.000000, 2.000000", "3: 3.000000, 4.000000"}},
      {"a,b\r\n1,2\r\n", {"a", "b"}, {"2: 1.000000, 2.000000"}},
      {"a,b\r1,2\r3,4", {"a", "b"}, {"2: 1.000000, 2.000000", "3: 3.000000, 4.000000"}},
      {"\xEF\xBB\xBF" "a,b\n1,2\n", {"a", "b"}, {"2: 1.000000, 2.000000"}},
      {"\n  \n a , b \n\t\n 1 ,\t2 \n\n", {"a", "b"}, {"5: 1.000000, 2.000000"}},
      /* quoted names: commas, doubled quotes, a line break; the header's second line counted */
      {"\"grades[a,b]\",a,\"say \"\"hi\"\"\",\"two\nlines\",b\n9,1,9,9,2\n",
       {"grades[a,b]", "a", "say \"hi\"", "two\nlines", "b"}, {"3: 1.000000, 2.000000"}},
      {"\"a\" , \"b\"\n\"1\",\" 2\"\n", {"a", "b"}, {"2: 1.000000, 2.000000"}},
      {"b,a,x\n2,1,text\n", {"b", "a", "x"}, {"2: 1.000000, 2.000000"}},
      {"a,b\n+1,-0\ninf,-infinity\n1e400,NaN\n.5e1,5.\n", {"a", "b"},
       {"2: 1.000000, -0.000000", "3: inf, -inf", "4: inf, nan", "5: 5.000000, 5.000000"}},
      {"a,b\n", {"a", "b"}, {}},
  };
  TempDir dir;
  for (const Row& row : rows) {
    Reading reading = readTable(dir.write("t.csv", row.text), {"a", "b"});
    SCOPED_TRACE(row.text);
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(reading.header, row.header);
    EXPECT_EQ(reading.rows, row.rows);
  }
}

TEST(CsvReader, RefusesWhatIsNotOfTheTableWithItsLine) {
  struct Row {
    // A std::string because one case holds a zero byte, which would end a C string; its length,
    // 12, is given by hand and counts that byte.
    std::string text;
    std::string error;
  };
  // A quote left open is reported at the line where its record starts, not where the input ends. A
  // long field is cut in the message: of 60 letters z, 40 are shown and then dots. Mistakes in the
  // header's names carry no line.
  const Row rows[] = {
      {"a,b\n1,2\n1\n", "line 3: 1 fields where the header has 2"},
      {"a,b\n1,2,\n", "line 2: 3 fields where the header has 2"},
      {"a,b\n1,x\n", "line 2: \"x\" in column \"b\" is not a number"},
      {"a,b\n1,\n", "line 2: \"\" in column \"b\" is not a number"},
      {std::string("a,b\n1\0xyz,2\n", 12), "line 2: \"1\\x00xyz\" in column \"a\" is not a number"},
      {"a,b\n1 2,2\n", "line 2: \"1 2\" in column \"a\" is not a number"},
      {"a,b\n0x10,2\n", "line 2: \"0x10\" in column \"a\" is not a number"},
      {"a,b\n+-1,2\n", "line 2: \"+-1\" in column \"a\" is not a number"},
      {"a,b\n1,2 m\n", "line 2: \"2 m\" in column \"b\" is not a number"},
      {"a,b\n\"1\"x,2\n", "line 2: text after the closing quote of a field"},
      {"a,b\n1,2\"\n", "line 2: a quote inside a field that does not begin with one"},
      {"a,b\n1,\"2\n\n", "line 2: a quoted field is not closed"},
      {"a,a,b\n1,2,3\n", "the header names column \"a\" twice"},
      {"a,c\n1,2\n", "no column \"b\""},
      {"a,b\n" + std::string(60, 'z') + ",1\n", "line 2: \"" + std::string(40, 'z') + "...\" in column \"a\" is not a number"},
  };
  TempDir dir;
  for (const Row& row : rows) {
    Reading reading = readTable(dir.write("t.csv", row.text), {"a", "b"});
    EXPECT_EQ(reading.error, row.error) << row.text;
  }
  // The same inf is taken as a value in the test above; it is refused only when columns.finite is
  // set.
  EXPECT_EQ(readTable(dir.write("t.csv", "a,b\n1,inf\n"), {"a", "b"}, false, 3, true).error,
            "line 2: \"inf\" in column \"b\" is not a finite number");
}

TEST(CsvReader, TakesColumnsByPositionFromATableWithoutHeader) {
  TempDir dir;
  Reading reading = readTable(dir.write("t.csv", "1,2\n\n3,4\n"), {"x", "y"}, true);
  EXPECT_EQ(reading.error, "");
  EXPECT_EQ(reading.rows, (std::vector<std::string>{"1: 1.000000, 2.000000", "3: 3.000000, 4.000000"}));
  EXPECT_EQ(readTable(dir.write("t.csv", "1,2,3\n"), {"x", "y"}, true).error, "line 1: 3 fields where the table has 2");
}

TEST(CsvReader, OpensOnlyWhatItCanReadAsATable) {
  TempDir dir;
  // Counted before the first attempt, so that a descriptor left open by any of the four refusals
  // shows at the end.
  int openBefore = CountOpenFiles();
  std::string error;
  CsvReader folder, missing, device, fifo;
  EXPECT_FALSE(OpenCsvInput(folder, dir.path, false, error));
  EXPECT_EQ(error, "cannot be read: a folder, not a table");
  error.clear();
  EXPECT_FALSE(OpenCsvInput(missing, dir.file("none.csv"), false, error));
  EXPECT_EQ(error, "cannot be opened: No such file or directory");
  error.clear();
  // With true only a regular file is accepted; the pipe tests below pass false to read from a
  // pipe.
  EXPECT_FALSE(OpenCsvInput(device, "/dev/null", true, error));
  EXPECT_EQ(error, "cannot be read: not a regular file");
  error.clear();
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // An ordinary open of a FIFO for reading blocks until a writer comes, and none does here, so a
  // reader that opened it that way would hang the test.
  EXPECT_FALSE(OpenCsvInput(fifo, dir.file("fifo"), true, error)) << "refused without waiting for a writer";
  EXPECT_EQ(CountOpenFiles(), openBefore) << "nothing left open";
}

TEST(CsvReader, ReadsRecordsAcrossItsBlocksOfInput) {
  /* rows enough for many reads, a quoted field with line breaks and doubled quotes every so
   * often, so that records and quotes fall across the ends of blocks */
  std::string text = "a,note,b\n";
  std::vector<std::string> expected;
  long line = 2;
  for (int k = 0; k < 30000; ++k) {
    bool quoted = k % 7 == 0;
    text += std::to_string(k) + (quoted ? ",\"x\"\"\r\ny\"," : ",plain,") + std::to_string(k % 13) + (k % 3 ? "\r\n" : "\n");
    expected.push_back(std::to_string(line) + ": " + std::to_string(double(k)) + ", " + std::to_string(double(k % 13)));
    line += quoted ? 2 : 1;
  }
  TempDir dir;
  Reading reading = readTable(dir.write("t.csv", text), {"a", "b"}, false, 1000);
  EXPECT_EQ(reading.error, "");
  EXPECT_EQ(reading.rows, expected);
}

TEST(CsvReader, RefusesARecordLongerThanItHolds) {
  TempDir dir;
  // Ten bytes over the limit by the name alone. The message below gives the limit as a number, so
  // a new value of LongestCsvRecord needs a new text there.
  std::string longName(LongestCsvRecord + 10, 'n');
  Reading reading = readTable(dir.write("t.csv", "a,b\n1,2\n3,\"" + longName + "\"\n"), {"a", "b"});
  EXPECT_EQ(reading.error, "line 3: a record longer than 16777216 bytes");
  // The good row before the long record is still handed over.
  EXPECT_EQ(reading.rows, (std::vector<std::string>{"2: 1.000000, 2.000000"}));
}

/* A writer child that gives the reader `first` through data[1], then waits until the pipe
 * `go` closes, then gives `rest`. */
pid_t startWriter(const int data[2], const int go[2], const std::string& first, const std::string& rest) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  // Ends the child after 30 seconds if the test never closes `go`, so that it cannot wait for
  // ever.
  alarm(30);
  close(data[0]);
  // The child has its own copy of this end, and while that is open the read below would never see
  // the pipe close.
  close(go[1]);
  int out = data[1];
  if (write(out, first.data(), first.size()) != ssize_t(first.size())) _exit(1);
  char byte;
  // No byte is ever sent: read blocks, then gives 0 once the last writing end is closed.
  while (read(go[0], &byte, 1) > 0) {}
  // _exit leaves out the exit handlers and stream buffers copied from the test process. It also
  // closes the data pipe, which is how the reader comes to its end.
  _exit(write(out, rest.data(), rest.size()) == ssize_t(rest.size()) ? 0 : 1);
}

TEST(CsvReader, HandsOverTheRowsAPipeHasGivenWithoutWaitingForMore) {
  int data[2], go[2];
  ASSERT_EQ(pipe(data), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t writer = startWriter(data, go, "a,b\n1,2\n3,", "4\n");
  // As long as this process held a writing end of its own, the reader would never meet the end of
  // the input.
  close(data[1]);
  close(go[0]);
  CsvReader reader;
  std::string error;
  ASSERT_TRUE(OpenCsvInput(reader, "/dev/fd/" + std::to_string(data[0]), false, error)) << error;
  std::vector<std::string> header;
  CsvColumns columns;
  ASSERT_TRUE(ReadCsvHeader(reader, header, error) && FindCsvColumns(header, {"a", "b"}, columns, error)) << error;
  CsvRows rows;
  // Up to 100 rows are asked for and one whole row is there. The writer sends no more until `go`
  // closes, so a reader that waited to fill the block would be stuck together with it.
  ASSERT_TRUE(ReadCsvRows(reader, columns, 100, rows, error)) << error;
  EXPECT_EQ(rows.count, 1u) << "the whole row given, the half row left for later";
  close(go[1]); /* the writer gives the rest */
  ASSERT_TRUE(ReadCsvRows(reader, columns, 100, rows, error)) << error;
  EXPECT_EQ(rows.count, 1u);
  // The "3," kept from the first read and the "4" of the second make one record, with its line
  // still counted from the start.
  EXPECT_EQ(rowText(rows, 0, 2), "3: 3.000000, 4.000000");
  ASSERT_TRUE(ReadCsvRows(reader, columns, 100, rows, error));
  EXPECT_EQ(rows.count, 0u) << "the end";
  CloseCsvInput(reader);
  close(data[0]);
  int status = 0;
  waitpid(writer, &status, 0);
  // 0 tells that the child was not ended by its alarm and wrote both parts whole.
  EXPECT_EQ(status, 0);
}

bool alwaysStop() { return true; }

TEST(CsvReader, AWaitForInputEndsWhenAskedTo) {
  int data[2];
  ASSERT_EQ(pipe(data), 0);
  CsvReader reader;
  std::string error;
  ASSERT_TRUE(OpenCsvInput(reader, "/dev/fd/" + std::to_string(data[0]), false, error)) << error;
  // Nothing is written to the pipe and its writing end stays open here, so neither data nor an end
  // would come: only this function can end the wait.
  reader.stopWaiting = alwaysStop;
  std::vector<std::string> header;
  // Being stopped is not an error: the call gives true with an empty header, so a caller has to
  // look at reader.stopped before using what it got.
  EXPECT_TRUE(ReadCsvHeader(reader, header, error));
  EXPECT_TRUE(reader.stopped);
  EXPECT_TRUE(header.empty());
  CloseCsvInput(reader);
  close(data[0]);
  close(data[1]);
}

} // namespace
