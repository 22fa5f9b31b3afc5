/* trapeze host: the one reader of CSV tables, for the data a from_csv source replays, the rows
 * eval evaluates and every verb that reads a table. Fields as RFC 4180 writes them: separated
 * by commas; a field in double quotes may hold commas, line breaks and doubled quotes; blanks
 * around a field are not part of it. Lines end in LF, CRLF or CR; a UTF-8 byte-order mark
 * before the first field is skipped; a line of blanks only is skipped. The first record is the
 * header of column names, unless the columns are taken by position. Every row has as many
 * fields as the header; only the columns asked for are read as numbers, whole fields by the
 * fast number reader (a field with anything after its number, a NUL or a unit, is no number).
 *
 * The input is read in blocks: the reader holds one block and at most one record beyond it
 * (of at most LongestCsvRecord bytes), so that an endless input is read in bounded memory,
 * and it hands over the rows it has whenever the input has no more ready, so that a pipe is
 * answered as it comes. Messages begin with the line they are about, "line 3: ...". */
#pragma once
#include <cstddef>
#include <string>
#include <vector>

/* The longest record a reader takes, header included. */
constexpr size_t LongestCsvRecord = size_t(1) << 24;

struct CsvReader {
  std::string name;          /* for messages: the path, or "standard input" */
  int descriptor = -1;       /* -1 until opened */
  bool owned = false;        /* opened here, so closed here */
  bool mayWait = false;      /* a pipe, terminal or device: input may not be ready yet */
  bool (*stopWaiting)() = nullptr; /* asked while no input comes; true ends the reading */
  bool stopped = false;      /* the reading ended by stopWaiting */
  std::vector<char> buffer;  /* bytes read; [taken, filled) not yet taken */
  size_t taken = 0, filled = 0;
  bool started = false;      /* the byte-order mark looked for */
  bool ended = false;        /* the input gave its last byte */
  long line = 1;             /* the line the next record begins on */
  size_t width = 0;          /* the fields of every row */
  bool headed = false;       /* the width is the header's */
  struct Span {
    size_t begin, end;
    bool quoted;             /* its text in `unquoted`, else in the buffer */
  };
  std::vector<Span> fields;  /* the record being read */
  std::string unquoted;      /* the quoted fields' texts, their quotes undoubled */
};

/* The columns read from each row, by their field in it. */
struct CsvColumns {
  std::vector<std::string> names; /* for messages */
  std::vector<size_t> fields;     /* column c is field fields[c] of a row */
  bool finite = false;            /* infinities and NaNs refused */
};

/* A block of rows: row r's column c at values[r * columns + c]. */
struct CsvRows {
  size_t count = 0;
  std::vector<double> values;
  std::vector<long> lines; /* the line each row begins on */
};

/* Opens `path` for reading, "-" standard input (whatever it is); `regularOnly` refuses
 * anything else but a regular file, without waiting on a FIFO. False with `error` ("cannot be opened: why", "cannot be
 * read: a folder, not a table", "cannot be read: not a regular file"). */
bool OpenCsvInput(CsvReader& reader, const std::string& path, bool regularOnly, std::string& error);

/* Closes a file opened here. */
void CloseCsvInput(CsvReader& reader);

/* Reads the header, the first record that is not blank, as the column names; every row then
 * has as many fields. True with no names for an input without a record; false with `error`. */
bool ReadCsvHeader(CsvReader& reader, std::vector<std::string>& names, std::string& error);

/* The columns named `names` in the header; false with `error` for a name the header does not
 * have ("no column \"x\"") or has twice. */
bool FindCsvColumns(const std::vector<std::string>& header, const std::vector<std::string>& names, CsvColumns& columns,
                    std::string& error);

/* Columns taken by position, one per name, from a table without a header: every row has as
 * many fields as there are names. */
CsvColumns TakeCsvColumnsInOrder(CsvReader& reader, const std::vector<std::string>& names);

/* Reads at most `most` rows into `rows`, fewer when the input has no more ready (at least one
 * unless the input ended or stopWaiting ended the wait); none at the end of the input. False
 * with `error` for a row that is not of the table, a column that is not a number or a failed
 * read; the rows before it are in `rows`. */
bool ReadCsvRows(CsvReader& reader, const CsvColumns& columns, size_t most, CsvRows& rows, std::string& error);

/* A whole field read as a number: blanks around it, an optional sign, digits
 * with an optional point and exponent, or inf, infinity, nan; false for anything else. */
bool ReadCsvNumber(const char* begin, const char* end, double& value);

/* A field's text for a message: in double quotes, bytes that do not print as \xNN, cut after
 * 40 bytes. */
std::string QuoteCsvField(const std::string& text);
