/* trapeze host: the one reader of CSV tables. A record is scanned from the bytes held; when
 * they end before it does, more are read and the record is scanned again from its start, so
 * that nothing of a record is kept between reads but its bytes. */
#include "CsvReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fast_float/fast_float.h>

namespace {

constexpr size_t ReadBytes = size_t(1) << 16;  /* asked of the system at a time */
constexpr int WaitMilliseconds = 200;          /* between two askings of stopWaiting */

bool fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

std::string lineText(long line) { return "line " + std::to_string(line) + ": "; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

/* The bytes that end an unquoted field's text: a comma, a line break, a quote. */
struct FieldEnds {
  bool ends[256] = {};
  constexpr FieldEnds() {
    for (unsigned char c : {',', '\n', '\r', '"'}) ends[c] = true;
  }
};
constexpr FieldEnds TabFieldEnds;

/* What scanning a record found. */
enum class Scan { Record, Blank, Incomplete, End, Bad };

/* Where a scan is: the next byte, the end of the bytes held, the line it is on. */
struct Cursor {
  const char* at;
  const char* end;
  long line;
  bool ended; /* no bytes after `end` */
};

/* Takes a line break at the cursor: LF, CRLF or CR; false when a CR ends the bytes held and
 * the LF that may follow is not read yet. */
bool takeLineBreak(Cursor& c) {
  if (*c.at == '\r' && c.at + 1 == c.end && !c.ended) return false;
  c.at += *c.at == '\r' && c.at + 1 < c.end && c.at[1] == '\n' ? 2 : 1;
  ++c.line;
  return true;
}

/* A quoted field after its opening quote, its text appended to `text` with its quotes
 * undoubled and the lines it spans counted. */
Scan scanQuoted(Cursor& c, std::string& text, std::string& error) {
  for (;;) {
    const char* quote = static_cast<const char*>(std::memchr(c.at, '"', size_t(c.end - c.at)));
    if (quote == nullptr) {
      if (!c.ended) return Scan::Incomplete;
      error = lineText(c.line) + "a quoted field is not closed";
      return Scan::Bad;
    }
    for (const char* p = c.at; p < quote; ++p)
      if (*p == '\n' || (*p == '\r' && (p + 1 == c.end || p[1] != '\n'))) ++c.line;
    text.append(c.at, quote);
    c.at = quote + 1;
    if (c.at == c.end && !c.ended) return Scan::Incomplete;
    if (c.at == c.end || *c.at != '"') return Scan::Record;
    text += '"';
    ++c.at;
  }
}

/* One record from the cursor into `fields`: Record with the cursor past its line break,
 * Blank for a line of blanks, End when no byte is left, Incomplete when the bytes held end
 * first, Bad with `error`. */
Scan scanRecord(Cursor& c, std::vector<CsvReader::Span>& fields, std::string& unquoted, const char* base,
                std::string& error) {
  fields.clear();
  unquoted.clear();
  if (c.at == c.end) return c.ended ? Scan::End : Scan::Incomplete;
  for (;;) {
    while (c.at < c.end && isBlank(*c.at)) ++c.at;
    if (c.at < c.end && *c.at == '"') {
      ++c.at;
      size_t begin = unquoted.size();
      Scan scan = scanQuoted(c, unquoted, error);
      if (scan != Scan::Record) return scan;
      fields.push_back({begin, unquoted.size(), true});
      while (c.at < c.end && isBlank(*c.at)) ++c.at;
      if (c.at < c.end && *c.at != ',' && *c.at != '\n' && *c.at != '\r')
        return error = lineText(c.line) + "text after the closing quote of a field", Scan::Bad;
    } else {
      const char* begin = c.at;
      while (c.at < c.end && !TabFieldEnds.ends[static_cast<unsigned char>(*c.at)]) ++c.at;
      if (c.at < c.end && *c.at == '"')
        return error = lineText(c.line) + "a quote inside a field that does not begin with one", Scan::Bad;
      const char* last = c.at;
      while (last > begin && isBlank(last[-1])) --last;
      fields.push_back({size_t(begin - base), size_t(last - base), false});
    }
    if (c.at == c.end && !c.ended) return Scan::Incomplete;
    if (c.at == c.end) break;
    if (*c.at == ',') {
      ++c.at;
      continue;
    }
    if (!takeLineBreak(c)) return Scan::Incomplete;
    break;
  }
  bool blank = fields.size() == 1 && !fields[0].quoted && fields[0].begin == fields[0].end;
  return blank ? Scan::Blank : Scan::Record;
}

/* Reads more bytes after those held, moved to the front first; waits for them when `wait`,
 * else comes back at once, with nothing read, when the input has none ready. False with
 * `error` for a failed read. */
bool readMore(CsvReader& reader, bool wait, std::string& error) {
  if (reader.taken > 0) {
    std::memmove(reader.buffer.data(), reader.buffer.data() + reader.taken, reader.filled - reader.taken);
    reader.filled -= reader.taken;
    reader.taken = 0;
  }
  if (reader.buffer.size() - reader.filled < ReadBytes) reader.buffer.resize(reader.filled + ReadBytes);
  while (reader.mayWait) {
    pollfd input{reader.descriptor, POLLIN, 0};
    int ready = poll(&input, 1, wait ? WaitMilliseconds : 0);
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) return fail(error, "cannot be read: " + std::string(std::strerror(errno)));
    if (!wait) return true;
    if (reader.stopWaiting != nullptr && reader.stopWaiting()) return reader.stopped = true;
  }
  ssize_t count;
  do count = read(reader.descriptor, reader.buffer.data() + reader.filled, reader.buffer.size() - reader.filled);
  while (count < 0 && errno == EINTR);
  if (count < 0) return fail(error, "cannot be read: " + std::string(std::strerror(errno)));
  reader.filled += size_t(count);
  reader.ended = count == 0;
  return true;
}

/* Skips a UTF-8 byte-order mark before the first record. */
void skipByteOrderMark(CsvReader& reader) {
  const char* at = reader.buffer.data() + reader.taken;
  size_t held = reader.filled - reader.taken;
  if (held < 3 && !reader.ended && (held == 0 || std::memcmp(at, "\xEF\xBB\xBF", held) == 0)) return; /* not known yet */
  reader.started = true;
  if (held >= 3 && std::memcmp(at, "\xEF\xBB\xBF", 3) == 0) reader.taken += 3;
}

/* The next record that is not blank, its fields in reader.fields and its first line in
 * *line; Blank never, End at the end of the input, Incomplete when more input is not ready
 * and `wait` is false or stopWaiting ended the wait. */
Scan nextRecord(CsvReader& reader, bool wait, long* line, std::string& error) {
  for (;;) {
    if (!reader.started) skipByteOrderMark(reader);
    Scan scan = Scan::Incomplete;
    Cursor c{nullptr, nullptr, reader.line, reader.ended};
    if (reader.started) {
      c.at = reader.buffer.data() + reader.taken;
      c.end = reader.buffer.data() + reader.filled;
      scan = scanRecord(c, reader.fields, reader.unquoted, reader.buffer.data(), error);
    }
    if ((scan == Scan::Record || scan == Scan::Blank) && c.at - (reader.buffer.data() + reader.taken) > ptrdiff_t(LongestCsvRecord))
      scan = Scan::Incomplete; /* refused below as too long */
    if (scan == Scan::Record || scan == Scan::Blank) {
      *line = reader.line;
      reader.taken = size_t(c.at - reader.buffer.data());
      reader.line = c.line;
      if (scan == Scan::Record) return scan;
      continue;
    }
    if (scan != Scan::Incomplete) return scan;
    if (reader.filled - reader.taken >= LongestCsvRecord)
      return error = lineText(reader.line) + "a record longer than " + std::to_string(LongestCsvRecord) + " bytes",
             Scan::Bad;
    size_t held = reader.filled;
    if (!readMore(reader, wait, error)) return Scan::Bad;
    if (reader.stopped || (reader.filled == held && !reader.ended)) return Scan::Incomplete;
  }
}

/* The text of field k of the record read. */
std::string fieldText(const CsvReader& reader, size_t k) {
  const CsvReader::Span& span = reader.fields[k];
  const char* base = span.quoted ? reader.unquoted.data() : reader.buffer.data();
  return std::string(base + span.begin, base + span.end);
}

bool readRow(CsvReader& reader, const CsvColumns& columns, long line, double* values, std::string& error) {
  if (reader.fields.size() != reader.width)
    return fail(error, lineText(line) + std::to_string(reader.fields.size()) + " fields where the " +
                           (reader.headed ? "header" : "table") + " has " + std::to_string(reader.width));
  for (size_t k = 0; k < columns.fields.size(); ++k) {
    const CsvReader::Span& span = reader.fields[columns.fields[k]];
    const char* base = span.quoted ? reader.unquoted.data() : reader.buffer.data();
    bool number = ReadCsvNumber(base + span.begin, base + span.end, values[k]);
    if (number && (!columns.finite || std::isfinite(values[k]))) continue;
    return fail(error, lineText(line) + QuoteCsvField(fieldText(reader, columns.fields[k])) + " in column " +
                           QuoteCsvField(columns.names[k]) + " is not a " + (columns.finite ? "finite " : "") + "number");
  }
  return true;
}

} // namespace

bool OpenCsvInput(CsvReader& reader, const std::string& path, bool regularOnly, std::string& error) {
  reader.name = path == "-" ? "standard input" : path;
  /* a FIFO opened without O_NONBLOCK would wait for a writer */
  reader.descriptor = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
  if (reader.descriptor < 0) return fail(error, "cannot be opened: " + std::string(std::strerror(errno)));
  reader.owned = path != "-";
  struct stat status;
  bool known = fstat(reader.descriptor, &status) == 0;
  if (known && S_ISDIR(status.st_mode)) error = "cannot be read: a folder, not a table";
  else if (regularOnly && reader.owned && !(known && S_ISREG(status.st_mode))) error = "cannot be read: not a regular file";
  else if (regularOnly && reader.owned && fcntl(reader.descriptor, F_SETFL, 0) != 0) error = "cannot be read: " + std::string(std::strerror(errno));
  if (!error.empty()) {
    CloseCsvInput(reader);
    return false;
  }
  reader.mayWait = !known || !S_ISREG(status.st_mode);
  return true;
}

void CloseCsvInput(CsvReader& reader) {
  if (reader.owned) close(reader.descriptor);
  reader.owned = false;
  reader.descriptor = -1;
}

bool ReadCsvHeader(CsvReader& reader, std::vector<std::string>& names, std::string& error) {
  names.clear();
  long line = 0;
  Scan scan = nextRecord(reader, true, &line, error);
  if (scan == Scan::Bad) return false;
  for (size_t k = 0; scan == Scan::Record && k < reader.fields.size(); ++k) names.push_back(fieldText(reader, k));
  reader.width = names.size();
  reader.headed = true;
  return true;
}

bool FindCsvColumns(const std::vector<std::string>& header, const std::vector<std::string>& names, CsvColumns& columns,
                    std::string& error) {
  columns.names = names;
  columns.fields.clear();
  for (const std::string& name : names) {
    auto found = std::find(header.begin(), header.end(), name);
    if (found == header.end()) return fail(error, "no column " + QuoteCsvField(name));
    if (std::find(found + 1, header.end(), name) != header.end())
      return fail(error, "the header names column " + QuoteCsvField(name) + " twice");
    columns.fields.push_back(size_t(found - header.begin()));
  }
  return true;
}

CsvColumns TakeCsvColumnsInOrder(CsvReader& reader, const std::vector<std::string>& names) {
  CsvColumns columns{names, {}, false};
  for (size_t k = 0; k < names.size(); ++k) columns.fields.push_back(k);
  reader.width = names.size();
  return columns;
}

bool ReadCsvRows(CsvReader& reader, const CsvColumns& columns, size_t most, CsvRows& rows, std::string& error) {
  size_t width = columns.fields.size();
  rows.count = 0;
  if (rows.values.size() < most * width) rows.values.resize(most * width);
  if (rows.lines.size() < most) rows.lines.resize(most);
  while (rows.count < most) {
    long line = 0;
    Scan scan = nextRecord(reader, rows.count == 0, &line, error);
    if (scan == Scan::Bad) return false;
    if (scan != Scan::Record) return true;
    if (!readRow(reader, columns, line, rows.values.data() + rows.count * width, error)) return false;
    rows.lines[rows.count++] = line;
  }
  return true;
}

bool ReadCsvNumber(const char* begin, const char* end, double& value) {
  while (begin < end && isBlank(*begin)) ++begin;
  while (end > begin && isBlank(end[-1])) --end;
  if (end - begin >= 2 && *begin == '+' && begin[1] != '-' && begin[1] != '+') ++begin;
  auto [stop, status] = fast_float::from_chars(begin, end, value);
  return begin != end && status == std::errc() && stop == end;
}

std::string QuoteCsvField(const std::string& text) {
  constexpr size_t Shown = 40;
  std::string quoted = "\"";
  for (size_t k = 0; k < std::min(text.size(), Shown); ++k) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    if (c >= 0x20 && c != 0x7F) {
      quoted += char(c);
      continue;
    }
    const char digits[] = "0123456789ABCDEF";
    quoted += std::string("\\x") + digits[c >> 4] + digits[c & 15];
  }
  return quoted + (text.size() > Shown ? "...\"" : "\"");
}
