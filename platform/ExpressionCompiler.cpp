/* Trapeze platform stand-in: the expression compiler. The text is cut into tokens (inside
 * brackets a blank may separate elements, as in MATLAB), then a recursive-descent parser
 * with MATLAB's precedence table writes the postfix program. From the loosest binding:
 * ||, &&, |, &, relations, :, + -, * / \ .* ./ .\, unary - + ~, then ' .' ^ .^ left to right. */
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Expression.h"
#include "ExpressionFunctions.h"

namespace {

// Separator stands for a blank that splits two elements inside brackets, while Comma is a written
// one. End closes the list, so the parser can look at the current token without a bounds check.
enum class TokenKind : uint8_t {
  Number, Name, LeftParen, RightParen, LeftBracket, RightBracket, Comma, Separator, Colon,
  Plus, Minus, Times, Divide, LeftDivide, Power, ElementTimes, ElementDivide, ElementLeftDivide,
  ElementPower, Transpose, DotTranspose, Not, Less, LessEqual, Greater, GreaterEqual, Equal,
  NotEqual, And, Or, AndAnd, OrOr, End,
};

// `start` points into the caller's text and the characters are not copied, so that text must stay
// alive while tokens are in use.
struct Token {
  TokenKind kind;
  int column;        /* from 1 */
  const char* start; /* the token's characters in the text */
  size_t length;
  double number; /* of a Number */
};

struct Fixed {
  const char* text;
  TokenKind kind;
};

/* Operators of two or one characters, the longer first. */
const Fixed TabOperatorToken[] = {
    {".*", TokenKind::ElementTimes}, {"./", TokenKind::ElementDivide}, {".\\", TokenKind::ElementLeftDivide},
    {".^", TokenKind::ElementPower}, {"~=", TokenKind::NotEqual}, {"<=", TokenKind::LessEqual},
    {">=", TokenKind::GreaterEqual}, {"==", TokenKind::Equal}, {"&&", TokenKind::AndAnd},
    {"||", TokenKind::OrOr}, {"(", TokenKind::LeftParen}, {")", TokenKind::RightParen},
    {"[", TokenKind::LeftBracket}, {"]", TokenKind::RightBracket}, {",", TokenKind::Comma},
    {":", TokenKind::Colon}, {"+", TokenKind::Plus}, {"-", TokenKind::Minus}, {"*", TokenKind::Times},
    {"/", TokenKind::Divide}, {"\\", TokenKind::LeftDivide}, {"^", TokenKind::Power}, {"~", TokenKind::Not},
    {"<", TokenKind::Less}, {">", TokenKind::Greater}, {"&", TokenKind::And}, {"|", TokenKind::Or},
};

/* Texts refused with a reason of their own: those of two or more characters are tried before
 * the operators, the single characters after them (so that `.*` and `==` are operators). */
const struct {
  const char* text;
  const char* reason;
} TabRefusedText[] = {
    {"!=", "`!=` is not MATLAB: write ~="},
    {"!", "`!` is not MATLAB: write ~"},
    {"**", "`**` is not MATLAB: write ^ or .^"},
    {"++", "`++` is read as an increment by Octave: write + +x or +(+x)"},
    {"--", "`--` is read as a decrement by Octave: write - -x or -(-x)"},
    {"...", "a continuation `...` is outside the subset"},
    {".", "`.` field access is outside the subset"},
    {"=", "`=` assigns, outside the subset: compare with =="},
    {";", "`;` ends a statement or a row: one expression, one row only"},
    {"\n", "a line break ends a statement: one expression only"},
    {"\r", "a line break ends a statement: one expression only"},
    {"%", "a comment `%` is outside the subset"},
    {"#", "a comment `#` is outside the subset"},
    {"\"", "strings are outside the subset"},
    {"{", "cell arrays are outside the subset"},
    {"}", "cell arrays are outside the subset"},
    {"@", "function handles are outside the subset"},
};

/* ---- faults ---- */

bool refuse(ExpressionFault& fault, int column, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Returns false in every case, so a caller can record the fault and leave with a single `return
// refuse(...)`. A message longer than the buffer is cut by vsnprintf, which still terminates it.
bool refuse(ExpressionFault& fault, int column, const char* format, ...) {
  fault.column = column;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(fault.text, sizeof fault.text, format, arguments);
  va_end(arguments);
  return false;
}

/* ---- tokens ---- */

struct Lexer {
  // Must end in a zero byte: the scanners look one or two characters ahead and rely on the
  // terminator to stop them.
  const char* text;
  size_t at;
  std::vector<Token>& tokens;
  std::vector<TokenKind> open; /* the brackets and parentheses not yet closed */
  ExpressionFault& fault;
};

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Decides what the next character can mean from the token before it: after an operand a quote is a
// transpose and a blank in brackets may separate elements.
bool endsOperand(const Lexer& lexer) {
  if (lexer.tokens.empty()) return false;
  switch (lexer.tokens.back().kind) {
  case TokenKind::Number: case TokenKind::Name: case TokenKind::RightParen: case TokenKind::RightBracket:
  case TokenKind::Transpose: case TokenKind::DotTranspose: return true;
  default: return false;
  }
}

// Looks at the innermost open bracket alone. In [max(1, 2 -1)] the blank before -1 lies inside the
// parentheses, so it separates nothing and the argument is 2-1.
bool inBrackets(const Lexer& lexer) { return !lexer.open.empty() && lexer.open.back() == TokenKind::LeftBracket; }

/* Whether the character at `p`, after a blank inside brackets, starts a new element. */
bool startsElement(const char* p) {
  char c = p[0], next = p[1];
  if (isDigit(c) || isNameStart(c) || c == '(' || c == '[' || c == '\'' || c == '"' || c == '@' || c == '{') return true;
  if (c == '.') return isDigit(next);
  // [u ~u] has two elements, but in [u ~= 1] the tilde belongs to the comparison.
  if (c == '~') return next != '=';
  // A sign starts an element when it touches what follows: [1 -2] has two elements, while [1 - 2]
  // and [1 -  2] have one, the difference.
  if (c == '+' || c == '-') return next != '\0' && !isBlank(next) && next != '=';
  return false;
}

// Turns the offset from 0 into the column from 1 that faults report.
void push(Lexer& lexer, TokenKind kind, size_t start, size_t length, double number = 0) {
  lexer.tokens.push_back(Token{kind, int(start) + 1, lexer.text + start, length, number});
}

/* The digits of a decimal number: 12, 1.5, .5, 1., 1e-3. A dot that starts .* ./ .\ .^ .' is not its. */
size_t numberLength(const char* p) {
  size_t n = 0;
  while (isDigit(p[n])) ++n;
  // strchr also finds the terminating zero, so the end of the text is tested first; without that
  // test the dot of a final `1.` would be left out. In `2.*u` the dot is followed by `*`, so the
  // number is `2` and `.*` remains an operator.
  if (p[n] == '.' && (p[n + 1] == '\0' || std::strchr("*/\\^'", p[n + 1]) == nullptr)) {
    ++n;
    while (isDigit(p[n])) ++n;
  }
  // An exponent is taken when at least one digit follows it, after an optional sign. In `1e` the e
  // stays outside the number, and lexNumber then refuses the whole word.
  if ((p[n] == 'e' || p[n] == 'E') && (isDigit(p[n + 1]) || ((p[n + 1] == '+' || p[n + 1] == '-') && isDigit(p[n + 2])))) {
    n += 2;
    while (isDigit(p[n])) ++n;
  }
  return n;
}

/* The value of a decimal number; past the double range it is Inf or 0 as in MATLAB. */
bool numberValue(const char* p, size_t length, double& value) {
  // from_chars reads independently of the locale and needs no terminator. The value counts only if
  // the whole length was consumed.
  auto [end, error] = std::from_chars(p, p + length, value);
  if (error == std::errc() && end == p + length) return true;
  char copy[400];
  // Past the double range from_chars leaves the value untouched, so strtod supplies it: 1e999
  // becomes Inf and 1e-999 becomes 0. strtod needs a terminated string, hence the copy, and an
  // out-of-range number of 400 characters or more is refused.
  if (error != std::errc::result_out_of_range || length >= sizeof copy) return false;
  std::memcpy(copy, p, length);
  copy[length] = '\0';
  value = std::strtod(copy, nullptr);
  return true;
}

bool lexNumber(Lexer& lexer) {
  const char* p = lexer.text + lexer.at;
  // `rest` runs on over letters, digits and underscores stuck to the number. If there are any, as
  // in `2x`, `1i` or `0x1F`, the whole word is refused and quoted in the fault, instead of being
  // split into a number and a name.
  size_t length = numberLength(p), rest = length;
  while (isNameChar(p[rest])) ++rest;
  double value = 0;
  if (rest > length || !numberValue(p, length, value))
    return refuse(lexer.fault, int(lexer.at) + 1, "`%.*s` is not a number of the subset (real decimal numbers only)",
                  int(rest), p);
  push(lexer, TokenKind::Number, lexer.at, length, value);
  lexer.at += length;
  return true;
}

void lexName(Lexer& lexer) {
  size_t length = 0;
  while (isNameChar(lexer.text[lexer.at + length])) ++length;
  push(lexer, TokenKind::Name, lexer.at, length);
  lexer.at += length;
}

/* A quote right after an operand transposes it; anywhere else it would start a string. */
bool lexQuote(Lexer& lexer, bool blank) {
  // A blank before the quote rules out a transpose even after an operand. The message depends on
  // the place: `u '` outside brackets is told how to write the transpose, while inside brackets
  // the quote is taken as the start of a string.
  if (!endsOperand(lexer) || blank)
    return refuse(lexer.fault, int(lexer.at) + 1,
                  blank && endsOperand(lexer) && !inBrackets(lexer)
                      ? "a quote after a blank is outside the subset: write the transpose ' right after its operand"
                      : "strings are outside the subset");
  push(lexer, TokenKind::Transpose, lexer.at, 1);
  lexer.at += 1;
  return true;
}

// Keeps the open list that inBrackets reads. A closing token removes the last opened one whatever
// its kind, and is ignored when nothing is open; mismatches such as `(1]` are left to the parser,
// which knows what should follow.
void track(Lexer& lexer, TokenKind kind) {
  if (kind == TokenKind::LeftParen || kind == TokenKind::LeftBracket) lexer.open.push_back(kind);
  if ((kind == TokenKind::RightParen || kind == TokenKind::RightBracket) && !lexer.open.empty()) lexer.open.pop_back();
}

/* The reason for a refused text at `p`, among the longer texts or the single characters. */
const char* refusedReason(const char* p, bool longer) {
  // The length test splits the table into two passes, so `!=` gets its own reason before `!` could
  // match its first character.
  for (const auto& refused : TabRefusedText) {
    size_t length = std::strlen(refused.text);
    if ((length > 1) == longer && std::strncmp(p, refused.text, length) == 0) return refused.reason;
  }
  return nullptr;
}

// The order of the attempts matters. `.'` comes first because it depends on the operand before it;
// the longer refused texts come next, or `++` would pass as two plus signs; the operators follow,
// and the refused single characters come last, so that `==` is found before `=`.
bool lexOperator(Lexer& lexer, bool blank) {
  const char* p = lexer.text + lexer.at;
  if (p[0] == '.' && p[1] == '\'') {
    if (!endsOperand(lexer) || blank) return refuse(lexer.fault, int(lexer.at) + 1, "`.'` needs an operand right before it");
    push(lexer, TokenKind::DotTranspose, lexer.at, 2);
    lexer.at += 2;
    return true;
  }
  const char* reason = refusedReason(p, true);
  if (reason != nullptr) return refuse(lexer.fault, int(lexer.at) + 1, "%s", reason);
  for (const Fixed& fixed : TabOperatorToken) {
    size_t length = std::strlen(fixed.text);
    if (std::strncmp(p, fixed.text, length) != 0) continue;
    push(lexer, fixed.kind, lexer.at, length);
    track(lexer, fixed.kind);
    lexer.at += length;
    return true;
  }
  reason = refusedReason(p, false);
  if (reason != nullptr) return refuse(lexer.fault, int(lexer.at) + 1, "%s", reason);
  // Reached by characters that neither table knows, such as `$`.
  return refuse(lexer.fault, int(lexer.at) + 1, "`%c` is outside the subset", p[0]);
}

// A dot followed by a digit must be tried as a number before the operators, or `.5` would be
// refused as field access.
bool lexToken(Lexer& lexer, bool blank) {
  const char* p = lexer.text + lexer.at;
  if (isDigit(p[0]) || (p[0] == '.' && isDigit(p[1]))) return lexNumber(lexer);
  if (isNameStart(p[0])) {
    lexName(lexer);
    return true;
  }
  if (p[0] == '\'') return lexQuote(lexer, blank);
  return lexOperator(lexer, blank);
}

// Works through the whole text before any parsing, so a refused character near the end is reported
// ahead of a grammar error near the start.
bool tokenize(const char* text, std::vector<Token>& tokens, ExpressionFault& fault) {
  Lexer lexer{text, 0, tokens, {}, fault};
  for (;;) {
    bool blank = false;
    while (isBlank(text[lexer.at])) {
      ++lexer.at;
      blank = true;
    }
    if (text[lexer.at] == '\0') break;
    // A separator needs both sides to agree: an operand before the blank and the start of an
    // element after it. So `[1 , 2]` gets just its comma and `[1 ]` gets no separator before the
    // closing bracket.
    if (blank && inBrackets(lexer) && endsOperand(lexer) && startsElement(text + lexer.at))
      push(lexer, TokenKind::Separator, lexer.at - 1, 1);
    if (!lexToken(lexer, blank)) return false;
  }
  // Added on every successful run, even for an empty text. The parser depends on it as the last
  // token.
  push(lexer, TokenKind::End, lexer.at, 0);
  return true;
}

/* ---- the parser ---- */

struct Parser {
  const std::vector<Token>& tokens;
  size_t at;
  Program& program;
  ExpressionFault& fault;
  int nesting;    /* nested constructs under way */
  int indexDepth; /* indices of u under way, where `end` means numel(u) */
  // Kept up to date by emit with the net effect of each instruction, so that too deep a stack is
  // found while compiling.
  int depth;      /* values the program has pending at this point */
};

// Stays in range because no parsing function steps over the End token.
const Token& peek(const Parser& parser) { return parser.tokens[parser.at]; }
bool sees(const Parser& parser, TokenKind kind) { return peek(parser).kind == kind; }

// End has no characters to quote, so it gets a sentence of its own. `what` completes either one,
// as in "the text ends where a value should be".
bool refuseToken(Parser& parser, const Token& token, const char* what) {
  if (token.kind == TokenKind::End) return refuse(parser.fault, token.column, "the text ends where %s", what);
  return refuse(parser.fault, token.column, "`%.*s` where %s", int(token.length), token.start, what);
}

// Steps over the token when it has the wanted kind; otherwise leaves it in place and reports it.
bool expect(Parser& parser, TokenKind kind, const char* what) {
  if (!sees(parser, kind)) return refuseToken(parser, peek(parser), what);
  ++parser.at;
  return true;
}

/* Values an instruction leaves on the stack, less those it takes. */
int stackEffect(Operation operation, int count) {
  switch (operation) {
  case Operation::PushNumber: case Operation::PushLogical: case Operation::PushU: case Operation::PushEnd: return 1;
  case Operation::Negate: case Operation::UnaryPlus: case Operation::Not: case Operation::Transpose:
  case Operation::IndexAll: case Operation::LogicalScalar: return 0;
  case Operation::SteppedRange: return -2;
  // All arguments are replaced by one result: a call with 2 arguments lowers the depth by 1, and
  // an empty bracket with count 0 raises it by 1.
  case Operation::Concatenate: case Operation::Call: return 1 - count;
  default: return -1; /* two operands, one result; a test pops its operand or jumps keeping it */
  }
}

// Instructions are appended after those of their operands, which gives the postfix order. The
// depth is checked at each one: a bracket of 64 plain numbers fits, and the 65th number is refused
// as it is pushed.
bool emit(Parser& parser, Operation operation, int column, int count = 0, int function = 0, double number = 0) {
  parser.program.instructions.push_back(Instruction{operation, column, count, function, number});
  parser.depth += stackEffect(operation, count);
  if (parser.depth <= ExpressionStackCapacity) return true;
  return refuse(parser.fault, column, "the text keeps more than %d values pending at once", ExpressionStackCapacity);
}

// Bounds the parser's own recursion as well as the text. Callers lower the count again on success;
// after a failure it no longer matters, since compilation stops. A number or name takes a level
// too, so ((u)) uses three.
bool enter(Parser& parser, int column) {
  if (++parser.nesting <= ExpressionNestingCapacity) return true;
  return refuse(parser.fault, column, "the text nests deeper than %d levels", ExpressionNestingCapacity);
}

bool parseExpression(Parser& parser);
bool parseUnary(Parser& parser);

/* Binary operators of the left-associative levels, from the loosest: |, &, relations, (:),
 * additive, multiplicative. Level 4 is the colon, parsed on its own. */
const struct {
  TokenKind token;
  int level;
  Operation operation;
} TabBinaryOperator[] = {
    {TokenKind::Or, 1, Operation::Or}, {TokenKind::And, 2, Operation::And},
    {TokenKind::Less, 3, Operation::Less}, {TokenKind::LessEqual, 3, Operation::LessEqual},
    {TokenKind::Greater, 3, Operation::Greater}, {TokenKind::GreaterEqual, 3, Operation::GreaterEqual},
    {TokenKind::Equal, 3, Operation::Equal}, {TokenKind::NotEqual, 3, Operation::NotEqual},
    {TokenKind::Plus, 5, Operation::Add}, {TokenKind::Minus, 5, Operation::Subtract},
    {TokenKind::Times, 6, Operation::Times}, {TokenKind::Divide, 6, Operation::Divide},
    {TokenKind::LeftDivide, 6, Operation::LeftDivide}, {TokenKind::ElementTimes, 6, Operation::ElementTimes},
    {TokenKind::ElementDivide, 6, Operation::ElementDivide},
    {TokenKind::ElementLeftDivide, 6, Operation::ElementLeftDivide},
};
constexpr int ColonLevel = 4;
constexpr int UnaryLevel = 7;

// Sets `operation` when it returns true; on false it is left as it was.
bool binaryAt(TokenKind token, int level, Operation& operation) {
  for (const auto& row : TabBinaryOperator)
    if (row.token == token && row.level == level) {
      operation = row.operation;
      return true;
    }
  return false;
}

bool parseLevel(Parser& parser, int level);

/* a:b or a:s:b, the operands additive expressions. */
bool parseColon(Parser& parser) {
  // Operands are read one level tighter than the colon, so 1:u+1 means 1:(u+1). Without a colon
  // the single operand passes through and no range is emitted.
  if (!parseLevel(parser, ColonLevel + 1)) return false;
  if (!sees(parser, TokenKind::Colon)) return true;
  int column = peek(parser).column;
  ++parser.at;
  if (!parseLevel(parser, ColonLevel + 1)) return false;
  // With one colon the two values on the stack are start and end. With two they are start, step
  // and end in text order, so 1:2:9 puts the step 2 in the middle. The fault column is that of the
  // first colon in both cases.
  if (!sees(parser, TokenKind::Colon)) return emit(parser, Operation::Range, column);
  ++parser.at;
  if (!parseLevel(parser, ColonLevel + 1)) return false;
  if (sees(parser, TokenKind::Colon))
    return refuse(parser.fault, peek(parser).column, "a third `:` in one range is outside the subset");
  return emit(parser, Operation::SteppedRange, column);
}

// Each level reads its operands from the next tighter one and then loops, which makes operators of
// equal rank group from the left: u-1-2 gives u, 1, Subtract, 2, Subtract. The colon and the unary
// operators have grammars of their own and are handed over.
bool parseLevel(Parser& parser, int level) {
  if (level == ColonLevel) return parseColon(parser);
  if (level == UnaryLevel) return parseUnary(parser);
  if (!parseLevel(parser, level + 1)) return false;
  Operation operation;
  while (binaryAt(peek(parser).kind, level, operation)) {
    int column = peek(parser).column;
    ++parser.at;
    if (!parseLevel(parser, level + 1) || !emit(parser, operation, column)) return false;
  }
  return true;
}

/* a && b and a || b: the right operand is evaluated only when the left does not decide. */
bool parseShortCircuit(Parser& parser, TokenKind token, Operation test) {
  // One function serves both operators. Operands of || are whole && chains, and operands of &&
  // start at level 1, so a || b && c means a || (b && c).
  bool ands = test == Operation::AndTest;
  if (!(ands ? parseLevel(parser, 1) : parseShortCircuit(parser, TokenKind::AndAnd, Operation::AndTest))) return false;
  while (sees(parser, token)) {
    int column = peek(parser).column;
    ++parser.at;
    // Kept as an index, not a pointer, because the instructions added for the right operand may
    // make the vector move its storage.
    size_t testAt = parser.program.instructions.size();
    if (!emit(parser, test, column)) return false;
    if (!(ands ? parseLevel(parser, 1) : parseShortCircuit(parser, TokenKind::AndAnd, Operation::AndTest))) return false;
    if (!emit(parser, Operation::LogicalScalar, column)) return false;
    // The target is known once the right operand has been written. For `u && 1` the program is
    // PushU, AndTest, PushNumber, LogicalScalar, so the test at index 1 gets the target 4, just
    // past LogicalScalar. In a longer chain that is where the next test stands. Either way one
    // value is on the stack there, which matches the depth counted by emit.
    parser.program.instructions[testAt].count = int(parser.program.instructions.size());
  }
  return true;
}

bool parseExpression(Parser& parser) { return parseShortCircuit(parser, TokenKind::OrOr, Operation::OrTest); }

bool isPrefix(TokenKind kind) { return kind == TokenKind::Minus || kind == TokenKind::Plus || kind == TokenKind::Not; }

// Any kind other than minus and plus becomes Not, so callers check with isPrefix first.
Operation prefixOperation(TokenKind kind) {
  return kind == TokenKind::Minus ? Operation::Negate : kind == TokenKind::Plus ? Operation::UnaryPlus : Operation::Not;
}

// Called once a value is complete, to catch a parenthesis directly behind it, as in u(1)(2) or
// (u)(1). In [(u) (1)] a separator stands between the two, so they pass as separate elements.
bool refuseIndexing(Parser& parser, const char* what) {
  if (!sees(parser, TokenKind::LeftParen)) return true;
  return refuse(parser.fault, peek(parser).column, "indexing %s is outside the subset: only u is indexed", what);
}

/* The arguments of a call, `(` seen; their count into `count`. */
bool parseArguments(Parser& parser, int& count) {
  ++parser.at;
  count = 0;
  // Empty parentheses are accepted here with a count of 0; emitCall then judges whether the
  // function allows that.
  if (sees(parser, TokenKind::RightParen)) {
    ++parser.at;
    return true;
  }
  for (;;) {
    if (!parseExpression(parser)) return false;
    ++count;
    if (!sees(parser, TokenKind::Comma)) return expect(parser, TokenKind::RightParen, "`,` or `)` should follow");
    ++parser.at;
  }
}

// `function` must be a valid row. The count is checked before emit, since the instruction takes
// that many values off the stack.
bool emitCall(Parser& parser, int function, int count, int column) {
  const ExpressionFunction& row = TabExpressionFunction[function];
  if (count < row.minArguments || count > row.maxArguments) {
    if (row.minArguments == row.maxArguments)
      return refuse(parser.fault, column, "`%s` takes %d argument%s, not %d", row.name, row.minArguments,
                    row.minArguments > 1 ? "s" : "", count);
    return refuse(parser.fault, column, "`%s` takes %d to %d arguments, not %d", row.name, row.minArguments,
                  row.maxArguments, count);
  }
  return emit(parser, Operation::Call, column, count, function);
}

bool parseCall(Parser& parser, int function, const Token& name) {
  // A name without parentheses is accepted when it is the whole text, a case handled before
  // parsing starts. In a longer text `abs + 1` is refused, and so is [abs (u)], where the blank
  // separates.
  if (!sees(parser, TokenKind::LeftParen))
    return refuse(parser.fault, name.column, "`%.*s` needs its arguments in parentheses right after its name",
                  int(name.length), name.start);
  int count = 0;
  return parseArguments(parser, count) && emitCall(parser, function, count, name.column) &&
         refuseIndexing(parser, "the result of a call");
}

/* u(k) with one subscript, `(` seen; end inside it is numel(u), a lone : all of u as a column. */
bool parseIndex(Parser& parser, int column) {
  ++parser.at;
  // Both tokens must match, so u(:, 1) goes on to parseExpression, which refuses the colon as a
  // missing value. Looking one token ahead is in range because End follows a colon at the latest.
  if (sees(parser, TokenKind::Colon) && parser.tokens[parser.at + 1].kind == TokenKind::RightParen) {
    parser.at += 2;
    return emit(parser, Operation::IndexAll, column) && refuseIndexing(parser, "an indexed value");
  }
  // A counter and not a flag, because indices nest: in u(u(end)+end) the second `end` still lies
  // inside the outer index after the inner one has closed.
  ++parser.indexDepth;
  if (!parseExpression(parser)) return false;
  --parser.indexDepth;
  if (sees(parser, TokenKind::Comma))
    return refuse(parser.fault, peek(parser).column, "a second subscript is outside the subset: u takes one");
  return expect(parser, TokenKind::RightParen, "`)` should close the index") && emit(parser, Operation::Index, column) &&
         refuseIndexing(parser, "an indexed value");
}

bool parseName(Parser& parser) {
  const Token& name = peek(parser);
  ++parser.at;
  if (name.length == 1 && name.start[0] == 'u') {
    // u is pushed before its index is parsed, so Index finds u below the subscript on the stack.
    if (!emit(parser, Operation::PushU, name.column)) return false;
    return !sees(parser, TokenKind::LeftParen) || parseIndex(parser, name.column);
  }
  if (name.length == 3 && std::strncmp(name.start, "end", 3) == 0) {
    // The index need not surround `end` directly: u(min(end, 3)) is accepted because the count
    // stays above 0 within the call.
    if (parser.indexDepth == 0) return refuse(parser.fault, name.column, "`end` is only known inside an index of u");
    return emit(parser, Operation::PushEnd, name.column);
  }
  if (const ExpressionConstant* constant = FindExpressionConstant(name.start, name.length)) {
    Operation push = constant->kind == ValueKind::Logical ? Operation::PushLogical : Operation::PushNumber;
    // Without this check pi(1) would fail later with a less helpful message about what should
    // follow.
    if (sees(parser, TokenKind::LeftParen))
      return refuse(parser.fault, name.column, "`%s` takes no arguments in the subset", constant->name);
    return emit(parser, push, name.column, 0, 0, constant->value);
  }
  int function = FindExpressionFunction(name.start, name.length);
  if (function >= 0) return parseCall(parser, function, name);
  return refuse(parser.fault, name.column, "`%.*s` is not a function, constant or variable of the subset",
                int(name.length), name.start);
}

/* [a b, c]: a row of values, `[` seen. */
bool parseBrackets(Parser& parser) {
  int column = peek(parser).column, count = 0;
  ++parser.at;
  // `[]` skips the loop and emits Concatenate with count 0, which still leaves one value.
  while (!sees(parser, TokenKind::RightBracket)) {
    if (!parseExpression(parser)) return false;
    ++count;
    if (sees(parser, TokenKind::Comma) || sees(parser, TokenKind::Separator)) {
      ++parser.at;
      // A comma must be followed by an element, so [1,] is refused here.
      if (sees(parser, TokenKind::RightBracket)) return refuseToken(parser, peek(parser), "an element should follow");
    } else if (!sees(parser, TokenKind::RightBracket)) {
      return refuseToken(parser, peek(parser), "`,`, a blank or `]` should follow");
    }
  }
  ++parser.at;
  return emit(parser, Operation::Concatenate, column, count);
}

// Parentheses leave no instruction behind; the order of the postfix program already carries the
// grouping.
bool parseGroup(Parser& parser) {
  ++parser.at;
  return parseExpression(parser) && expect(parser, TokenKind::RightParen, "`)` should close the group") &&
         refuseIndexing(parser, "a value in parentheses");
}

bool parsePrimary(Parser& parser) {
  const Token& token = peek(parser);
  // Brackets, groups, calls and indices all recurse through this function, so counting here covers
  // them. The level is given back after the value, which lets siblings such as (1)+(2) reuse it.
  if (!enter(parser, token.column)) return false;
  bool parsed = false;
  switch (token.kind) {
  case TokenKind::Number:
    ++parser.at;
    parsed = emit(parser, Operation::PushNumber, token.column, 0, 0, token.number);
    break;
  case TokenKind::Name: parsed = parseName(parser); break;
  case TokenKind::LeftParen: parsed = parseGroup(parser); break;
  case TokenKind::LeftBracket: parsed = parseBrackets(parser); break;
  default: return refuseToken(parser, token, "a value should be");
  }
  --parser.nesting;
  return parsed;
}

bool isPowerOrTranspose(TokenKind kind) {
  return kind == TokenKind::Power || kind == TokenKind::ElementPower || kind == TokenKind::Transpose ||
         kind == TokenKind::DotTranspose;
}

/* The right operand of ^ or .^: a value, or unary operators on a value (2^-1). MATLAB and
 * Octave order a^-b^c differently, so a further ^ .^ ' .' after such an operand is refused. */
bool parsePowerOperand(Parser& parser) {
  // Holds the signs until their operand has been written. They are gathered in a loop instead of
  // by recursion, so they need a limit of their own.
  Token prefixes[ExpressionNestingCapacity];
  int count = 0;
  for (; isPrefix(peek(parser).kind); ++parser.at) {
    if (count == ExpressionNestingCapacity)
      return refuse(parser.fault, peek(parser).column, "the text nests deeper than %d levels", ExpressionNestingCapacity);
    prefixes[count++] = peek(parser);
  }
  // Takes a primary and not a whole power, so that a further ^ returns to the loop in parsePostfix
  // and groups from the left.
  if (!parsePrimary(parser)) return false;
  // The sign nearest the value applies first: 2^-~u emits Not and then Negate.
  for (int k = count - 1; k >= 0; --k)
    if (!emit(parser, prefixOperation(prefixes[k].kind), prefixes[k].column)) return false;
  if (count == 0 || !isPowerOrTranspose(peek(parser).kind)) return true;
  return refuse(parser.fault, peek(parser).column,
                "`%.*s` after a power with a signed exponent (a^-b^c): MATLAB and Octave order it differently, "
                "write the parentheses",
                int(peek(parser).length), peek(parser).start);
}

// Applies powers and transposes in text order: 2^3^2 gives 2, 3, Power, 2, Power, which is 64 and
// not 512, and 2^u' transposes the result of the power.
bool parsePostfix(Parser& parser) {
  if (!parsePrimary(parser)) return false;
  for (;;) {
    const Token& token = peek(parser);
    if (token.kind == TokenKind::Transpose || token.kind == TokenKind::DotTranspose) {
      ++parser.at;
      // Both quote forms share one instruction: they differ in conjugation alone, which changes
      // nothing for real numbers.
      if (!emit(parser, Operation::Transpose, token.column)) return false;
    } else if (token.kind == TokenKind::Power || token.kind == TokenKind::ElementPower) {
      ++parser.at;
      Operation power = token.kind == TokenKind::Power ? Operation::Power : Operation::ElementPower;
      if (!parsePowerOperand(parser) || !emit(parser, power, token.column)) return false;
    } else {
      return true;
    }
  }
}

// Signs bind looser than powers but tighter than the binary operators: -2^2 gives 2, 2, Power,
// Negate, which is -4, while ~u == 1 compares the result of ~u.
bool parseUnary(Parser& parser) {
  const Token& token = peek(parser);
  if (!isPrefix(token.kind)) return parsePostfix(parser);
  if (!enter(parser, token.column)) return false;
  ++parser.at;
  if (!parseUnary(parser)) return false;
  --parser.nesting;
  return emit(parser, prefixOperation(token.kind), token.column);
}

/* A text that is only a function's name means that function of u. */
bool compileBareName(Parser& parser) {
  const Token& name = parser.tokens[0];
  int function = FindExpressionFunction(name.start, name.length);
  // The result is the program of f(u). A function that needs two arguments, such as mod, is
  // refused by emitCall with the usual message about its count.
  return emit(parser, Operation::PushU, name.column) && emitCall(parser, function, 1, name.column);
}

// Two tokens are the name and End. `u` and `pi` alone are not functions, so they take the normal
// path.
bool isBareFunctionName(const std::vector<Token>& tokens) {
  return tokens.size() == 2 && tokens[0].kind == TokenKind::Name &&
         FindExpressionFunction(tokens[0].start, tokens[0].length) >= 0;
}

} // namespace

// Use the program when the result is true: it is cleared first, and after a refusal it may hold
// the instructions written so far. Instructions keep columns and table rows but no pointers into
// the text, so the text may be released afterwards.
bool CompileExpression(const char* text, Program& program, ExpressionFault& fault) {
  fault = ExpressionFault{0, ""};
  program.instructions.clear();
  std::vector<Token> tokens;
  if (!tokenize(text, tokens, fault)) return false;
  Parser parser{tokens, 0, program, fault, 0, 0, 0};
  // A text of nothing but blanks yields the End token alone. The test must come before parsing,
  // which would otherwise report a missing value at a column.
  if (tokens.size() == 1) return refuse(fault, 0, "the text is empty");
  if (isBareFunctionName(tokens)) return compileBareName(parser);
  if (!parseExpression(parser)) return false;
  // parseExpression stops at the first token it cannot use, so leftovers must be refused here: `u
  // 1` and `u)` both parse u and then fail on the second token.
  return sees(parser, TokenKind::End) || refuseToken(parser, peek(parser), "the expression should end");
}
