/* trapeze host: a model's text read as it streams by, its sources cut out. The scan follows the
 * text's strings and nesting exactly, and only as deep as it must: the keys of the top object,
 * the entries of its block list and their keys. A source it reads is a list of plain JSON
 * numbers, or of lists of them, of one width; anything else it meets there (another form of
 * source, an escaped key, a repeated block list, a number it cannot be sure to read as the
 * document parser would) is NotPlain, and the parser then reads the whole text as before.
 * Throughout, every byte of the text passed over is either in `rest` already, or after
 * `kept`, or within the source being read; so that `rest` with each source put back in the
 * place of its `null` is the text, and the parser's reading of it the reading of the text. */
#include "SourceScan.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fast_float/fast_float.h>

namespace {

constexpr long NumberLookahead = 64; /* a number longer than this is left to the parser */
constexpr int WholeDigits = 18;      /* a whole number of more digits is left to the parser */

/* The unread part of the text: a chunk of a file, or the whole text in memory. */
struct Cursor {
  int descriptor = -1;          /* -1 when the text is in memory */
  std::vector<char> buffer;     /* the chunk of a file */
  const char* start = nullptr;  /* the first byte at hand */
  size_t startOffset = 0;       /* where `start` stands in the text */
  const char* at = nullptr;     /* the next byte */
  const char* end = nullptr;    /* the end of the bytes at hand */
  const char* kept = nullptr;   /* the first byte not yet copied to the rest; null within a source */
  bool atEnd = false;           /* nothing beyond `end` */
  size_t unread = 0;            /* bytes of the text expected beyond `end` */
  size_t sourceOffset = 0;      /* where the source being read began */
  ScannedText* scanned = nullptr;
};

/* Copies the bytes passed over since `kept` to the rest. */
void keepPassed(Cursor& c) {
  if (c.kept == nullptr) return;
  c.scanned->rest.append(c.kept, c.at);
  c.kept = c.at;
}

/* Reads the next chunk of the file behind the bytes not yet passed; false at the end of the
 * file or on a failed read, whose errno is kept. Called once a chunk, it is kept out of the
 * loops over bytes, where inlined it slows every number read. */
[[gnu::noinline]] bool refill(Cursor& c) {
  if (c.atEnd) return false;
  keepPassed(c);
  size_t left = size_t(c.end - c.at);
  c.startOffset += size_t(c.at - c.start);
  std::memmove(c.buffer.data(), c.at, left);
  ssize_t count;
  do count = read(c.descriptor, c.buffer.data() + left, c.buffer.size() - left);
  while (count < 0 && errno == EINTR);
  if (count < 0) c.scanned->readError = errno;
  count = std::max<ssize_t>(count, 0);
  c.atEnd = count == 0;
  bool keeping = c.kept != nullptr;
  c.start = c.at = c.buffer.data();
  c.end = c.at + left + count;
  if (keeping) c.kept = c.at;
  c.unread -= std::min(c.unread, size_t(count));
  return count > 0;
}

size_t offsetOf(const Cursor& c) { return c.startOffset + size_t(c.at - c.start); }

/* Room for the rest of a full source, as long as the numbers read so far say the text still to
 * come could hold: a long source then grows once or twice, not at every doubling. */
void makeRoom(const Cursor& c, std::vector<double>& values) {
  if (values.size() < values.capacity()) return;
  size_t bytesPerNumber = std::max<size_t>((offsetOf(c) - c.sourceOffset) / std::max<size_t>(values.size(), 1), 1);
  size_t ahead = size_t(c.end - c.at) + c.unread;
  values.reserve(values.size() + std::max<size_t>(ahead / bytesPerNumber, 1024));
}

/* True when a byte is at hand, reading more of the file when it must. */
bool hasByte(Cursor& c) { return c.at < c.end || refill(c); }

void skipSpace(Cursor& c) {
  while (hasByte(c) && (*c.at == ' ' || *c.at == '\n' || *c.at == '\r' || *c.at == '\t')) ++c.at;
}

bool isDigit(char ch) { return unsigned(ch - '0') < 10; }

/* A JSON number's parts: its digits as one integer, and the power of ten it is scaled by. */
struct NumberParts {
  bool negative = false;
  bool whole = true;       /* no fraction and no exponent */
  uint64_t digits = 0;     /* its significant digits, while there are at most MaxDigits */
  long digitCount = 0;     /* digits before and after the point, leading zeros too */
  int64_t exponent = 0;
};

constexpr long MaxDigits = 19; /* as many as a 64-bit integer holds */

/* Passes the digits after the point, eight at a time where it can. */
const char* passFraction(const char* p, const char* end, NumberParts& n) {
  const char* first = p;
  while (end - p >= 8 && fast_float::is_made_of_eight_digits_fast(p)) {
    n.digits = n.digits * 100000000 + fast_float::parse_eight_digits_unrolled(p);
    p += 8;
  }
  for (; p < end && isDigit(*p); ++p) n.digits = n.digits * 10 + uint64_t(*p - '0');
  n.digitCount += p - first;
  n.exponent = first - p;
  return p == first ? nullptr : p;
}

const char* passExponent(const char* p, const char* end, NumberParts& n) {
  bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  if (p == end || !isDigit(*p)) return nullptr;
  int64_t exponent = 0;
  for (; p < end && isDigit(*p); ++p)
    if (exponent < 0x10000000) exponent = exponent * 10 + (*p - '0');
  n.exponent += negative ? -exponent : exponent;
  return p;
}

/* Splits the JSON number at `p` into its parts; null when the text there is not one. */
const char* splitNumber(const char* p, const char* end, NumberParts& n) {
  n.negative = p < end && *p == '-';
  p += n.negative;
  if (p == end || !isDigit(*p)) return nullptr;
  const char* first = p;
  if (*p == '0') ++p;
  else
    for (; p < end && isDigit(*p); ++p) n.digits = n.digits * 10 + uint64_t(*p - '0');
  n.digitCount = p - first;
  if (p < end && *p == '.') {
    n.whole = false;
    if ((p = passFraction(p + 1, end, n)) == nullptr) return nullptr;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    n.whole = false;
    p = passExponent(p + 1, end, n);
  }
  return p;
}

/* The double nearest to a number of at most MaxDigits digits; false when the rare ways to it
 * are needed. */
bool roundNumber(const NumberParts& n, double& value) {
  using Binary = fast_float::binary_format<double>;
  if (n.digits <= Binary::max_mantissa_fast_path() && n.exponent >= -22 && n.exponent <= 22) {
    double magnitude = double(n.digits); /* exact, and so is the power of ten: one rounding */
    magnitude = n.exponent < 0 ? magnitude / Binary::exact_power_of_ten(-n.exponent)
                               : magnitude * Binary::exact_power_of_ten(n.exponent);
    value = n.negative ? -magnitude : magnitude;
    return true;
  }
  fast_float::adjusted_mantissa rounded = fast_float::compute_float<Binary>(n.exponent, n.digits);
  if (rounded.power2 < 0) return false;
  fast_float::to_float(n.negative, rounded, value);
  return true;
}

/* Reads the JSON number at `p` as the document parser reads it: a whole number as a 64-bit
 * integer converted (so -0 is 0), any other correctly rounded; null when the text there is not
 * a JSON number or is one the parser may read otherwise (too many whole digits, out of range). */
const char* readNumber(const char* p, const char* end, double& value) {
  NumberParts n;
  const char* start = p;
  if ((p = splitNumber(p, end, n)) == nullptr) return nullptr;
  if (n.whole) {
    if (n.digitCount > WholeDigits) return nullptr;
    value = double(n.negative ? -int64_t(n.digits) : int64_t(n.digits));
    return p;
  }
  if (n.digitCount > MaxDigits || !roundNumber(n, value)) {
    auto read = fast_float::from_chars(start, p, value);
    if (read.ec != std::errc() || read.ptr != p) return nullptr;
  }
  bool inRange = std::isfinite(value) && (value != 0.0 || n.digits == 0);
  return inRange ? p : nullptr;
}

/* Reads one number of a source; false when it is not a number the scan reads. */
bool readSourceNumber(Cursor& c, std::vector<double>& values) {
  if (c.end - c.at < NumberLookahead)
    while (refill(c) && c.end - c.at < NumberLookahead) {}
  double value = 0.0;
  const char* next = readNumber(c.at, c.end, value);
  if (next == nullptr || (next == c.end && !c.atEnd)) return false;
  makeRoom(c, values);
  values.push_back(value);
  c.at = next;
  return true;
}

/* Passes a ',' and true, or a ']' and sets `closed`; false before anything else. */
bool passSeparator(Cursor& c, bool& closed) {
  skipSpace(c);
  if (!hasByte(c) || (*c.at != ',' && *c.at != ']')) return false;
  closed = *c.at++ == ']';
  return true;
}

/* Reads a step that is a list of numbers, its '[' at hand; its width or 0 when it is not one. */
int readVectorStep(Cursor& c, std::vector<double>& values) {
  ++c.at;
  int width = 0;
  for (bool closed = false; !closed; ++width) {
    skipSpace(c);
    if (!hasByte(c) || !readSourceNumber(c, values) || !passSeparator(c, closed)) return 0;
  }
  return width;
}

/* Reads a source's list of steps, its '[' at hand; false when it is not of the plain form. */
bool readSteps(Cursor& c, SourceSteps& steps) {
  c.sourceOffset = offsetOf(c);
  ++c.at;
  steps.values.reserve(1024);
  for (bool closed = false; !closed;) {
    skipSpace(c);
    if (!hasByte(c)) return false;
    int width = *c.at == '[' ? readVectorStep(c, steps.values) : readSourceNumber(c, steps.values) ? 1 : 0;
    if (width == 0 || (steps.width != 0 && width != steps.width)) return false;
    steps.width = width;
    if (!passSeparator(c, closed)) return false;
  }
  return true;
}

enum class Key { Other, Blocks, Source };

/* Where the scan stands in the document's nesting. */
struct Place {
  int depth = 0;            /* of the container the scan is in; 0 outside the document */
  char kinds[4] = {};       /* '{' or '[' of the containers at depths 1 to 3 */
  bool expectKey = false;   /* a string here is a key of the object at this depth */
  bool inBlocks = false;    /* the container at depth 2 is the top object's block list */
  int blockLists = 0;       /* "blocks" keys of the top object */
  Key key = Key::Other;     /* the key whose value comes next */
};

bool inTopObject(const Place& p) { return p.depth == 1 && p.kinds[1] == '{'; }
bool inBlockObject(const Place& p) { return p.depth == 3 && p.inBlocks && p.kinds[3] == '{'; }

/* Reads the source of the block at hand in place of its text, which the rest holds as null. */
bool cutSource(Cursor& c) {
  keepPassed(c);
  SourceCut cut;
  cut.restAt = c.scanned->rest.size();
  cut.begin = offsetOf(c);
  c.scanned->rest += "null";
  c.kept = nullptr;
  if (!readSteps(c, cut.steps)) return false;
  if (cut.steps.values.capacity() > 2 * cut.steps.values.size() + 1024) cut.steps.values.shrink_to_fit(); /* a short source of a long text */
  c.kept = c.at;
  cut.end = offsetOf(c);
  c.scanned->cuts.push_back(std::move(cut));
  return true;
}

/* Passes a string; a key of the top object or of a block sets the key whose value comes next. */
bool passString(Cursor& c, Place& p) {
  bool isKey = p.expectKey && (inTopObject(p) || inBlockObject(p));
  if (!isKey && p.key == Key::Source) return false;
  p.expectKey = false;
  p.key = Key::Other;
  std::string name;
  bool escaped = false;
  for (++c.at;; ++c.at) {
    if (!hasByte(c)) return false;
    if (*c.at == '"') break;
    if (*c.at == '\\') {
      escaped = true;
      ++c.at;
      if (!hasByte(c)) return false;
    } else if (isKey && name.size() < 8) {
      name += *c.at;
    }
  }
  ++c.at;
  if (!isKey) return true;
  if (escaped) return false; /* it may spell a key the scan looks for */
  p.key = name == "blocks" && inTopObject(p) ? Key::Blocks : name == "source" && inBlockObject(p) ? Key::Source : Key::Other;
  return p.key != Key::Blocks || ++p.blockLists == 1;
}

/* Opens an object or a list, or reads it when it is a block's source. */
bool openValue(Cursor& c, Place& p) {
  char kind = *c.at;
  Key key = p.key;
  p.key = Key::Other;
  if (key == Key::Source) return kind == '[' && cutSource(c);
  ++c.at;
  if (size_t(++p.depth) > MaxJsonDepth) return false; /* the parser refuses it */
  if (p.depth <= 3) p.kinds[p.depth] = kind;
  if (p.depth == 2) p.inBlocks = key == Key::Blocks && kind == '[';
  p.expectKey = kind == '{';
  return true;
}

void closeValue(Cursor& c, Place& p) {
  ++c.at;
  if (p.depth > 0) --p.depth;
  p.expectKey = false;
}

void passComma(Cursor& c, Place& p) {
  ++c.at;
  if (p.depth >= 1 && p.depth <= 3 && p.kinds[p.depth] == '{') p.expectKey = true;
}

bool endsScalar(char ch) {
  switch (ch) {
    case ' ': case '\t': case '\n': case '\r': case ',': case ':': case '[': case ']': case '{': case '}': case '"': return true;
    default: return false;
  }
}

bool startsScalar(char ch) { return isDigit(ch) || ch == '-' || ch == 't' || ch == 'f' || ch == 'n'; }

/* Passes a number or a literal; false when it stands for a block's source, or when what is at
 * hand is no JSON value (a byte-order mark, say). */
bool passScalar(Cursor& c, Place& p) {
  if (p.key == Key::Source || !startsScalar(*c.at)) return false;
  p.expectKey = false;
  p.key = Key::Other;
  do ++c.at;
  while (hasByte(c) && !endsScalar(*c.at));
  return true;
}

bool passToken(Cursor& c, Place& p) {
  switch (*c.at) {
    case ' ': case '\t': case '\n': case '\r': case ':': ++c.at; return true;
    case ',': passComma(c, p); return true;
    case '"': return passString(c, p);
    case '{': case '[': return openValue(c, p);
    case '}': case ']': closeValue(c, p); return true;
    default: return passScalar(c, p);
  }
}

ScanOutcome scan(Cursor& c) {
  c.kept = c.at;
  Place place;
  while (hasByte(c))
    if (!passToken(c, place)) return c.scanned->readError != 0 ? ScanOutcome::ReadFailed : ScanOutcome::NotPlain;
  keepPassed(c);
  return c.scanned->readError != 0 ? ScanOutcome::ReadFailed : ScanOutcome::Cut;
}

} // namespace

ScanOutcome ScanModelFile(int descriptor, size_t sizeHint, ScannedText& scanned, size_t chunkBytes) {
  size_t bytes = std::max(chunkBytes, size_t(2 * NumberLookahead));
  Cursor cursor;
  cursor.descriptor = descriptor;
  cursor.buffer.resize(bytes);
  cursor.start = cursor.at = cursor.end = cursor.buffer.data();
  cursor.unread = sizeHint;
  cursor.scanned = &scanned;
  return scan(cursor);
}

ScanOutcome ScanModelText(const std::string& text, ScannedText& scanned) {
  Cursor cursor;
  cursor.start = cursor.at = text.data();
  cursor.end = text.data() + text.size();
  cursor.atEnd = true;
  cursor.scanned = &scanned;
  return scan(cursor);
}
