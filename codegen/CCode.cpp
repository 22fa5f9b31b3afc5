/* Trapeze code generation: the C text of a controller. The evaluation routines are fixed
 * texts whose placeholders name the prefix, the number type and the operators; the tables
 * are written from the CodeTables. */
#include "CCode.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "Defuzzification.h"

namespace {

/* Replaces every `from` in `text` by `to`. */
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again. `from` must not be empty. A later call does see what an earlier one inserted, which
  // lets the maxima formulas bring in {2} and {4} for fill to replace.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

/* Puts each {key} of `text` in its place in one pass, so that no value is searched again. */
std::string substitute(const std::string& text, const std::vector<std::pair<std::string, std::string>>& values) {
  std::string out;
  // At each position the first key that matches wins. Its value goes straight to `out`, so a rule
  // file's origin that itself contains "{inputs}" is kept as written. An empty key would match
  // without advancing `at` and loop for ever.
  for (size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [key, value] : values)
      if (text.compare(at, key.size(), key) == 0) {
        out += value;
        at += key.size();
        replaced = true;
        break;
      }
    if (!replaced) out += text[at++];
  }
  return out;
}

std::string upper(std::string text) {
  // Plain range tests rather than toupper keep the result independent of the locale; other
  // characters pass unchanged, so "pump_2" gives "PUMP_2".
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

/* Text from a data file made safe inside a C comment: no comment end or start, no trigraph,
 * no control character. */
std::string commentText(const std::string& text) {
  std::string safe;
  for (char c : text) {
    bool pair = !safe.empty() && ((safe.back() == '*' && c == '/') || (safe.back() == '/' && c == '*') ||
                                  (safe.back() == '?' && c == '?'));
    if (pair) safe += ' ';
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative where char
    // is signed. A line break becomes '?', so the text stays on one line.
    safe += (unsigned char)c < 0x20 || c == 0x7f ? '?' : c;
  }
  return safe;
}

/* Comment text broken into lines of at most about 92 characters, continued with " * ". */
std::string wrapComment(const std::string& text) {
  std::string wrapped;
  size_t column = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find(' ', at), text.size());
    // A break restarts `column` at 2 for the " *" just written; the space before the word is
    // counted with the word. At column 88 a word of 5 characters gives 93 and moves to a new line,
    // which then stands at column 8. A word longer than the limit is never split.
    if (column > 0 && column + (end - at) > 92) wrapped += "\n *", column = 2;
    wrapped += (column > 0 ? " " : "") + text.substr(at, end - at);
    column += (end - at) + 1;
    // Steps over the space; after the last word `at` passes the size and ends the loop.
    at = end + 1;
  }
  return wrapped;
}

/* The fixed texts' placeholders: {p} prefix, {P} its capitals, {real} the number type and
 * {0} {1} {2} {4} its constants. */
std::string fill(std::string text, const CodeOptions& options) {
  // Must run only over the fixed texts, before any name or table is added, because it would also
  // rewrite a "{1}" or "{p}" found there. For the same reason the fixed texts cannot use {0} as a
  // C initializer: it becomes 0.0, or 0.0f in single precision.
  bool single = options.singlePrecision;
  replaceAll(text, "{p}", options.prefix);
  replaceAll(text, "{P}", upper(options.prefix));
  replaceAll(text, "{real}", single ? "float" : "double");
  for (const char* digit : {"0", "1", "2", "4"})
    replaceAll(text, std::string("{") + digit + "}", std::string(digit) + (single ? ".0f" : ".0"));
  return text;
}

/* The smallest integer type that holds 0 .. count (and -1). */
const char* indexType(size_t count) {
  // The limits are the ranges C guarantees for these types. `count` itself must fit, since it is
  // the last entry of FirstTerm: 127 terms still take signed char, 128 take short. The explicit
  // "signed" matters because plain char may be unsigned and could not hold the -1 of Premises.
  if (count <= 127) return "signed char";
  if (count <= 32767) return "short";
  return "long";
}

const char* realType(bool single) { return single ? "float" : "double"; }

std::string shortest(double value, bool single) {
  char text[64];
  // Without a precision argument to_chars gives the shortest text that reads back to the same
  // value, whatever the locale. Narrowing to float first makes 0.1 print as "0.1" instead of the
  // longer digits of a double. No terminating zero is written, so the length comes from
  // `result.ptr`.
  auto result = single ? std::to_chars(text, text + sizeof text, float(value)) : std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

/* Comments show numbers as the data files give them. */
std::string number(double value) { return shortest(value, false); }

/* The premise text of a rule: "error is negative, change is falling", or "always". */
std::string ruleText(const CodeTables& tables, const CodeRule& rule) {
  std::string text;
  for (size_t j = 0; j < rule.premises.size(); ++j) {
    // A negative entry means the rule does not test this input. Other entries index the common
    // inputTerms list, not the terms of input j alone.
    if (rule.premises[j] < 0) continue;
    text += (text.empty() ? "" : ", ") + tables.inputs[j].name + " is " + tables.inputTerms[rule.premises[j]].name;
  }
  return text.empty() ? "always" : text;
}

std::string trapezoidRow(const CodeTerm& t, bool single) {
  return "    {" + FormatLiteral(t.a, single) + ", " + FormatLiteral(t.b, single) + ", " + FormatLiteral(t.c, single) +
         ", " + FormatLiteral(t.d, single) + "}";
}

/* Writes rows of a table, each with its comment, the last without a comma. */
std::string rows(const std::vector<std::string>& cells, const std::vector<std::string>& comments) {
  std::string text;
  // `comments` needs an entry for each cell. The comma goes before the comment, as it would
  // otherwise be part of it.
  for (size_t i = 0; i < cells.size(); ++i)
    text += cells[i] + (i + 1 < cells.size() ? "," : "") + " /* " + commentText(comments[i]) + " */\n";
  // C99 allows neither an empty initializer nor an array of length zero, so an empty table gets a
  // single 0; the callers match this by declaring a length of at least 1.
  return text.empty() ? "    0 /* none */\n" : text;
}

// The rows are written in input order while the indices come from firstTerm, so the inputs' terms
// must follow one another from 0 without gaps. Otherwise the row numbers would no longer agree
// with FirstTerm or with the premises.
std::string inputTables(const CodeTables& tables, bool single) {
  std::vector<std::string> cells, comments;
  std::string first = "static const " + std::string(indexType(tables.inputTerms.size())) + " FirstTerm[INPUT_COUNT + 1] = {";
  for (const CodeInput& input : tables.inputs) {
    first += std::to_string(input.firstTerm) + ", ";
    for (int k = input.firstTerm; k < input.firstTerm + input.termCount; ++k) {
      cells.push_back(trapezoidRow(tables.inputTerms[k], single));
      comments.push_back(std::to_string(k) + ": " + input.name + " is " + tables.inputTerms[k].name);
    }
  }
  // The closing entry is the total number of terms, so that the last input also has an end. Inputs
  // with 3 and 2 terms give {0, 3, 5}, and input 1 owns terms 3 and 4.
  first += std::to_string(tables.inputTerms.size()) + "};\n";
  return "/* The terms of every input, input after input, each (a, b, c, d): grade 0 up to a, rising to\n"
         " * 1 at b, 1 up to c, falling to 0 at d. */\n"
         "static const Trapezoid InputTerms[" + std::to_string(std::max<size_t>(cells.size(), 1)) + "] = {\n" +
         rows(cells, comments) + "};\n\n/* Input j's terms are InputTerms[FirstTerm[j]] to InputTerms[FirstTerm[j + 1] - 1]. */\n" +
         first + "\n";
}

std::string premiseRow(const CodeRule& rule) {
  // The rule needs one premise entry per input: C would fill a shorter row with 0, which names
  // term 0 rather than "any".
  std::string row = "    {";
  for (size_t j = 0; j < rule.premises.size(); ++j) row += (j ? ", " : "") + std::to_string(rule.premises[j]);
  return row + "}";
}

// A rule's `value` has two roles: its weight in a Mamdani controller, and the conclusion itself in
// the other kind. `conclusion` is used as an index into outputTerms only in the Mamdani case.
std::string ruleTables(const CodeTables& tables, bool single) {
  std::vector<std::string> premises, values, conclusions, comments, shortComments;
  for (size_t i = 0; i < tables.rules.size(); ++i) {
    const CodeRule& rule = tables.rules[i];
    premises.push_back(premiseRow(rule));
    values.push_back("    " + FormatLiteral(rule.value, single));
    conclusions.push_back("    " + std::to_string(rule.conclusion));
    std::string conclusion = tables.mamdani ? tables.outputTerms[rule.conclusion].name + ", weight " + number(rule.value)
                                            : number(rule.value);
    comments.push_back("rule " + std::to_string(i + 1) + ": " + ruleText(tables, rule) + ": " + conclusion);
    shortComments.push_back("rule " + std::to_string(i + 1) + (tables.mamdani ? ": " + tables.outputTerms[rule.conclusion].name : ""));
  }
  std::string size = "[" + std::to_string(std::max<size_t>(tables.rules.size(), 1)) + "]";
  std::string text = "/* The rules in file order: per input the index of its term among InputTerms, -1 for any. */\n"
                     "static const " + std::string(indexType(tables.inputTerms.size())) + " Premises" + size +
                     "[INPUT_COUNT] = {\n" + rows(premises, comments) + "};\n\n";
  // The non-Mamdani table stores numbers under the same name, Conclusions, that holds symbol
  // indices in the Mamdani one; each infer text relies on its own form.
  if (!tables.mamdani)
    return text + "/* Each rule's conclusion. */\nstatic const " + std::string(realType(single)) + " Conclusions" + size + " = {\n" + rows(values, shortComments) + "};\n\n";
  return text + "/* Each rule's conclusion symbol, among OutputTerms. */\nstatic const unsigned char Conclusions" + size +
         " = {\n" + rows(conclusions, shortComments) + "};\n\n/* Each rule's weight. */\nstatic const " + std::string(realType(single)) + " Weights" + size +
         " = {\n" + rows(values, shortComments) + "};\n\n";
}

/* The chosen method's figures: shapes, attributes or the sampling grid. */
std::string outputTables(const CodeTables& tables, bool single) {
  // `attributes` runs parallel to outputTerms and is read for each term whatever the method, so it
  // must be filled even when only the shapes are written.
  std::vector<std::string> shapes, figures, names;
  for (size_t i = 0; i < tables.outputTerms.size(); ++i) {
    shapes.push_back(trapezoidRow(tables.outputTerms[i], single));
    const TermAttributes& at = tables.attributes[i];
    figures.push_back(tables.method == KernelCentres ? "    " + FormatLiteral(at.kernelCentre, single)
                                                      : "    {" + FormatLiteral(at.centroid, single) + ", " + FormatLiteral(at.area, single) + "}");
    names.push_back(std::to_string(i) + ": " + tables.outputTerms[i].name);
  }
  std::string size = "[" + std::to_string(tables.outputTerms.size()) + "]";
  if (tables.method == KernelCentres)
    return "/* The kernel centre (b + c) / 2 of every conclusion symbol's trapezoid. */\nstatic const " + std::string(realType(single)) + " KernelCentres" +
           size + " = {\n" + rows(figures, names) + "};\n\n";
  if (tables.method == AreaCentroids)
    return "/* The centroid and the area of every conclusion symbol's trapezoid. */\nstatic const struct { " + std::string(realType(single)) + " centroid, area; } Figures" +
           size + " = {\n" + rows(figures, names) + "};\n\n";
  // The maxima methods cut these trapezoids and CentreOfGravity samples them; the two methods
  // handled above need only their precomputed figures and get no shapes.
  std::string text = "/* The trapezoid of every conclusion symbol. */\nstatic const Trapezoid OutputTerms" + size + " = {\n" +
                     rows(shapes, names) + "};\n\n";
  if (tables.method != CentreOfGravity) return text;
  return text + "/* The sampling grid: from MinAbscissa, by repeated addition of Step, up to MaxAbscissa. */\n"
                "static const " + std::string(realType(single)) + " MinAbscissa = " + FormatLiteral(tables.minAbscissa, single) +
         ";\nstatic const " + std::string(realType(single)) + " MaxAbscissa = " + FormatLiteral(tables.maxAbscissa, single) +
         ";\nstatic const " + std::string(realType(single)) + " Step = " + FormatLiteral(tables.step, single) + ";\n\n";
}

}  // namespace

namespace {

// The tests run from left to right. With (0, 2, 3, 5), x = 1 gives (1 - 0) / 2 = 0.5 and x = 4
// gives (5 - 4) / 2 = 0.5. When a equals b the edge is vertical: the equality test returns 1 at
// that point and avoids 0 / 0. A NaN input fails each comparison and gets grade 0.
const char* const GradeText = R"(/* The grade of x in a trapezoid. */
static {real} grade_in({real} x, const Trapezoid* t) {
    if (t->a > x) return {0};
    if (x <= t->b) return t->a == t->b ? {1} : (x - t->a) / (t->b - t->a);
    if (x <= t->c) return {1};
    if (x <= t->d) return t->c == t->d ? {1} : (t->d - x) / (t->d - t->c);
    return {0};
}

/* The grade of every input in each of its terms. */
static void fuzzify(const {real} in[], {real} grade[]) {
    int j, k;
    for (j = 0; j < INPUT_COUNT; ++j)
        for (k = FirstTerm[j]; k < FirstTerm[j + 1]; ++k) grade[k] = grade_in(in[j], &InputTerms[k]);
}

)";

// The activation starts at 1, the neutral value of the three norms, so a rule without premises
// fires fully. Grades 0.4 and 0.7 under minimum give 0.4; a weight of 0.5 under product makes it
// 0.2, which is then aggregated into the slot. The slots are cleared on each call. The argument
// order, new value first, must stay, because it decides which operand the comparisons return when
// one is NaN.
const char* const MamdaniText = R"(/* Every rule's activation, weighted, aggregated into its conclusion symbol's slot. */
static void infer(const {real} grade[], {real} slot[], {real}* strength) {
    int i, j;
    for (i = 0; i < SYMBOL_COUNT; ++i) slot[i] = {0};
    for (i = 0; i < RULE_COUNT; ++i) {
        {real} activation = {1}, weighted;
        for (j = 0; j < INPUT_COUNT; ++j)
            if (Premises[i][j] >= 0) activation = conjunction(activation, grade[Premises[i][j]]);
        weighted = weighting(activation, Weights[i]);
        if (strength) strength[i] = weighted;
        slot[Conclusions[i]] = aggregation(weighted, slot[Conclusions[i]]);
    }
}

)";

// Activations 0.25 and 0.75 with conclusions 10 and 20 give (2.5 + 15) / 1 = 17.5. The test total
// != total catches a NaN sum. On {P}_NO_RULE `out` is left alone, but the strengths have already
// been written.
const char* const SugenoText = R"(/* The activation-weighted average of the rules' conclusions, an activation being the product
 * of the rule's premise grades. */
static int infer(const {real} grade[], {real}* out, {real}* strength) {
    {real} sum = {0}, total = {0};
    int i, j;
    for (i = 0; i < RULE_COUNT; ++i) {
        {real} activation = {1};
        for (j = 0; j < INPUT_COUNT; ++j)
            if (Premises[i][j] >= 0) activation = activation * grade[Premises[i][j]];
        if (strength) strength[i] = activation;
        sum += activation * Conclusions[i];
        total += activation;
    }
    if (total == {0} || total != total) return {P}_NO_RULE;
    *out = sum / total;
    return {P}_OK;
}

)";

// Grades 0.2 and 0.6 at centres 0 and 10 give 6 / 0.8 = 7.5. The zero test comes before the
// division, so `out` is not written when the weights sum to 0.
const char* const KernelCentresText = R"(/* KernelCentres: the kernel centres averaged with the grades as weights. */
static int defuzzify(const {real} g[], {real}* out) {
    {real} sum = {0}, weight = {0};
    int i;
    for (i = 0; i < SYMBOL_COUNT; ++i) {
        sum += g[i] * KernelCentres[i];
        weight += g[i];
    }
    if (weight == {0}) return {P}_NO_RULE;
    *out = sum / weight;
    return {P}_OK;
}

)";

// Grades 0.5 and 1 with centroids 2 and 6 and areas 4 and 2 give (4 + 12) / (2 + 2) = 4. The
// parentheses fix the order of the products; regrouping them can change the last bits of the
// result.
const char* const AreaCentroidsText = R"(/* AreaCentroids: the centroids averaged with grade times area as weights. */
static int defuzzify(const {real} g[], {real}* out) {
    {real} sum = {0}, weight = {0};
    int i;
    for (i = 0; i < SYMBOL_COUNT; ++i) {
        sum += (g[i] * Figures[i].centroid) * Figures[i].area;
        weight += g[i] * Figures[i].area;
    }
    if (weight == {0}) return {P}_NO_RULE;
    *out = sum / weight;
    return {P}_OK;
}

)";

// Has three placeholders of its own, {method}, {start} and {fold}, which must be replaced before
// fill runs. At level 0.5 the trapezoid (0, 2, 3, 5) is cut from 1 to 4. There is no {P}_NO_RULE
// path: when all grades are 0, symbol 0 is chosen, the others tie with it, and the cuts are the
// full bases.
const char* const MaximaText = R"(/* The cut of conclusion symbol i's trapezoid at a level. */
static void cut(int i, {real} level, {real}* left, {real}* right) {
    *left = OutputTerms[i].a + level * (OutputTerms[i].b - OutputTerms[i].a);
    *right = OutputTerms[i].d + level * (OutputTerms[i].c - OutputTerms[i].d);
}

/* {method}: from the cut of the first symbol of the largest grade, each cut taken at its own
 * grade, folding in the cut of every later symbol of exactly that grade. */
static int defuzzify(const {real} g[], {real}* out) {
    int m = 0, i;
    {real} left, right, r;
    for (i = 1; i < SYMBOL_COUNT; ++i)
        if (g[i] > g[m]) m = i;
    cut(m, g[m], &left, &right);
    r = {start};
    for (i = m + 1; i < SYMBOL_COUNT; ++i) {
        if (g[i] != g[m]) continue;
        cut(i, g[i], &left, &right);
        r = {fold};
    }
    *out = r;
    return {P}_OK;
}

)";

// At each sample a symbol's grade is clipped at its slot value and the largest clipped value is
// kept, whatever the aggregation code. A grid from 0 to 1 by 0.25 has five samples. Adding Step
// must increase x, or the loop does not end. When the weights sum to 0, a second look at the slots
// tells active symbols that no sample met from no active symbol at all.
const char* const CentreOfGravityText = R"(/* CentreOfGravity: the centre of the clipped and aggregated trapezoids over the grid. */
static int defuzzify(const {real} g[], {real}* out) {
    {real} sum = {0}, weight = {0}, x;
    int i;
    for (x = MinAbscissa; x <= MaxAbscissa; x = x + Step) {
        {real} mu = {0};
        for (i = 0; i < SYMBOL_COUNT; ++i) {
            {real} grade = grade_in(x, &OutputTerms[i]);
            {real} v = g[i] < grade ? g[i] : grade;
            if (v >= mu) mu = v;
        }
        sum += x * mu;
        weight += mu;
    }
    if (weight != {0}) {
        *out = sum / weight;
        return {P}_OK;
    }
    for (i = 0; i < SYMBOL_COUNT; ++i)
        if (g[i] != {0}) return {P}_NO_SAMPLE;
    return {P}_NO_RULE;
}

)";

// The working arrays are local, so calls share no changing data. The strengths are filled before
// defuzzification and are therefore valid even when the returned status is not {P}_OK.
const char* const MamdaniEntryText = R"(int {p}_evaluate(const {real} in[{P}_INPUT_COUNT], {real}* out, {real}* strength) {
    {real} grade[GRADE_SLOTS];
    {real} slot[SYMBOL_COUNT];
    fuzzify(in, grade);
    infer(grade, slot, strength);
    return defuzzify(slot, out);
}

)";

// Keeps the signature of the Mamdani entry, so the header's prototype and the eval wrapper serve
// both kinds. No slot array is needed, as infer yields the output directly.
const char* const SugenoEntryText = R"(int {p}_evaluate(const {real} in[{P}_INPUT_COUNT], {real}* out, {real}* strength) {
    {real} grade[GRADE_SLOTS];
    fuzzify(in, grade);
    return infer(grade, out, strength);
}

)";

// Passes 0 for `strength`, which infer takes as "do not store". A failure status is turned into
// NAN, so the initial 0 of `out` never reaches the caller as a result.
const char* const EvalText = R"({real} {p}_eval(const {real} in[{P}_INPUT_COUNT]) {
    {real} out = {0};
    return {p}_evaluate(in, &out, 0) == {P}_OK ? out : NAN;
}
)";

/* The body of an operator of a dialog code, and its name. */
struct OperatorText {
  // Positive codes are the norms, negative ones the conorms.
  int code;
  const char* name;
  // C statements over the parameters a and b, with placeholders that fill replaces later.
  const char* body;
};
// For a = 0.7 and b = 0.6 the bounded difference is 0.3, the algebraic sum 1.3 - 0.42 = 0.88, and
// the bounded sum 1. The direction of each comparison also settles what comes back for a NaN, so
// rewriting one as its apparent equivalent can change results.
const OperatorText TabOperatorText[] = {
    {1, "minimum", "return b > a ? a : b;"},
    {2, "product", "return a * b;"},
    {3, "bounded difference", "{real} s = a + b - {1};\n    return {0} >= s ? {0} : s;"},
    {-1, "maximum", "return b >= a ? b : a;"},
    {-2, "algebraic sum", "return (a + b) - a * b;"},
    {-3, "bounded sum", "{real} s = a + b;\n    return {1} > s ? s : {1};"},
};

// `role` becomes the name of the C function that MamdaniText calls. An unknown code yields no
// definition while the call remains, so the caller must pass one of the six codes in the table.
std::string operatorText(const char* role, const char* what, int code) {
  for (const OperatorText& op : TabOperatorText)
    if (op.code == code)
      return "/* " + std::string(what) + ": " + op.name + " (code " + std::to_string(code) + "). */\nstatic {real} " + role +
             "({real} a, {real} b) {\n    " + op.body + "\n}\n\n";
  return "";
}

/* The maxima methods' start and fold, by method code. */
struct MaximaFold {
  const char* name;
  // The value of `r` after the first cut, written in terms of left and right.
  const char* start;
  // The new value of `r` for each later tied symbol; it may use the old `r`.
  const char* fold;
};
// The rows must follow the order of the method codes from SmallestOfMaxima on. For MeanOfMaxima, a
// cut from 1 to 4 starts at 2.5, and a tied cut from 5 to 7 makes it 1.25 + 3 = 4.25, halfway
// between the two midpoints.
const MaximaFold TabMaxima[] = {
    {"SmallestOfMaxima", "left", "left <= r ? left : r"},
    {"LargestOfMaxima", "right", "right >= r ? right : r"},
    {"MeanOfMaxima", "(right + left) / {2}", "r / {2} + (right + left) / {4}"},
};

std::string defuzzificationText(int method) {
  if (method == KernelCentres) return KernelCentresText;
  if (method == AreaCentroids) return AreaCentroidsText;
  if (method == CentreOfGravity) return CentreOfGravityText;
  // The three maxima codes must be consecutive, and a code outside the six methods would index
  // past the table.
  const MaximaFold& maxima = TabMaxima[method - SmallestOfMaxima];
  std::string text = MaximaText;
  // Order does not matter among these three, but the formulas still contain {2} and {4}, so the
  // result has to pass through fill.
  replaceAll(text, "{method}", maxima.name);
  replaceAll(text, "{start}", maxima.start);
  replaceAll(text, "{fold}", maxima.fold);
  return text;
}

// Indexed directly by the method code, so the order must match the codes' values, starting at 0.
// The names appear only in a generated comment.
const char* const MethodNames[] = {"KernelCentres", "AreaCentroids", "SmallestOfMaxima",
                                   "LargestOfMaxima", "MeanOfMaxima", "CentreOfGravity"};

/* The evaluation routines of the tables' kind and method, placeholders still in. */
std::string routines(const CodeTables& tables) {
  // The pieces are ordered so that each C function is defined before its first use: grade_in
  // before the defuzzification that may sample with it, the three operators before infer, and the
  // entry before eval. The non-Mamdani kind ignores the operator codes and the method.
  std::string text = GradeText;
  if (!tables.mamdani) return text + SugenoText + SugenoEntryText + EvalText;
  text += operatorText("conjunction", "Conjunction of a rule's premises", tables.conjunctionCode);
  text += operatorText("weighting", "Weighting of a rule's activation by its weight", tables.weightingCode);
  text += operatorText("aggregation", "Aggregation of the rules of one conclusion symbol", tables.aggregationCode);
  return text + MamdaniText + defuzzificationText(tables.method) + MamdaniEntryText + EvalText;
}

std::string inputList(const CodeTables& tables) {
  std::string text;
  // Gives, for example, "in[0] error, in[1] change". The names are cleaned for comment use once
  // the whole list is joined.
  for (size_t j = 0; j < tables.inputs.size(); ++j)
    text += (j ? ", " : "") + std::string("in[") + std::to_string(j) + "] " + tables.inputs[j].name;
  return commentText(text);
}

std::string noRuleText(const CodeTables& tables) {
  // Both variants close a comment that headerText opens, so the closing marks belong to the
  // returned text.
  if (!tables.mamdani)
    return "no rule is active (the block reports \"The output cannot be computed - No rule is\n"
           " * active.\", keeps its output and stops the run) */";
  return "no rule is active (the block reports \"The output cannot be computed - No rule is\n"
         " * active.\", outputs 0 and stops the run) */";
}

std::string headerText(const CodeTables& tables, const CodeOptions& options) {
  // Returns text with two groups of placeholders: those fill knows, and {origin}, {note} and
  // {inputs}, which stand for text from data files and are replaced only afterwards. {note} is
  // present only when there is a precision note.
  std::string text = "/* {p}.h: the {origin} as standalone C99 code:\n"
                     " * no heap, no standard I/O, no library function (of <math.h> only NAN and HUGE_VAL).\n"
                     " * Generated by trapeze export-c. Compile {p}.c with -ffp-contract=off (no fused\n"
                     " * multiply-add) and every result is the block's, bit for bit" +
                     std::string(options.singlePrecision ? ",\n * in double precision; this is the single-precision variant." : ".") +
                     (options.precisionNote.empty() ? "" : "\n * {note}") + " */\n";
  text += "#ifndef {P}_H\n#define {P}_H\n\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
  text += "#define {P}_INPUT_COUNT " + std::to_string(tables.inputs.size()) + " /* {inputs} */\n";
  text += "#define {P}_RULE_COUNT " + std::to_string(tables.rules.size()) + "\n\n";
  text += "/* What {p}_evaluate returns. */\n#define {P}_OK 0\n#define {P}_NO_RULE 1 /* " + noRuleText(tables) + "\n";
  // Written under the same condition that selects CentreOfGravityText, the one routine that
  // returns this status. Code using a header made for another method cannot refer to the macro.
  if (tables.mamdani && tables.method == CentreOfGravity)
    text += "#define {P}_NO_SAMPLE 2 /* active rules, but no sampling point lies in an active symbol (the block\n"
            " * reports \"The output cannot be computed - No sampling point lies in an active term\") */\n";
  text += "\n/* The controller's output for in[0 .. {P}_INPUT_COUNT - 1]; a NaN when there is none. */\n"
          "{real} {p}_eval(const {real} in[{P}_INPUT_COUNT]);\n\n"
          "/* The same with a status: {P}_OK with the output in *out, or why there is none, *out then\n"
          " * untouched. Unless strength is NULL, strength[0 .. {P}_RULE_COUNT - 1] receives the rules'\n"
          " * firing strengths in file order: " +
          std::string(tables.mamdani ? "each rule's activation weighted by its weight, as\n * aggregated into its conclusion symbol. */\n"
                                     : "each rule's activation, the weight of its\n * conclusion. */\n") +
          "int {p}_evaluate(const {real} in[{P}_INPUT_COUNT], {real}* out, {real}* strength);\n\n"
          "#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
  return text;
}

std::string sourceText(const CodeTables& tables, const CodeOptions& options) {
  bool single = options.singlePrecision;
  std::string text = fill("/* {p}.c: the {origin}, generated by trapeze export-c.\n"
                          " * Compile with -ffp-contract=off. */\n"
                          "/* No fused multiply-add: GCC ignores the standard pragma and needs -ffp-contract=off. */\n"
                          "#if !defined(__GNUC__) || defined(__clang__)\n#pragma STDC FP_CONTRACT OFF\n#endif\n#include <math.h>\n\n"
                          "#include \"{p}.h\"\n\n#define INPUT_COUNT {P}_INPUT_COUNT\n#define RULE_COUNT {P}_RULE_COUNT\n",
                          options);
  // Comes after fill, so braces in the origin text are not taken for placeholders.
  text = substitute(text, {{"{origin}", commentText(options.origin)}});
  // At least 1, because C has no arrays of length zero and the entry function declares
  // grade[GRADE_SLOTS].
  text += "#define GRADE_SLOTS " + std::to_string(std::max<size_t>(tables.inputTerms.size(), 1)) + " /* every input term */\n";
  if (tables.mamdani)
    text += "#define SYMBOL_COUNT " + std::to_string(tables.outputTerms.size()) + " /* conclusion symbols, defuzzified by " +
            MethodNames[tables.method] + " */\n";
  text += "\ntypedef struct {\n    " + std::string(realType(single)) + " a, b, c, d;\n} Trapezoid;\n\n";
  // The tables are joined without passing through fill. Besides names with braces, a one-input
  // rule on term 0 has the row "{0}", which fill would turn into "0.0".
  text += inputTables(tables, single) + ruleTables(tables, single);
  if (tables.mamdani) text += outputTables(tables, single);
  return text + fill(routines(tables), options);
}

}  // namespace

bool IsCodePrefix(const std::string& prefix) {
  // The prefix starts identifiers, macros and file names, so it must begin with a letter: "pump_2"
  // passes, "2pump" and "_pump" do not. The 0x80 test in the loop also covers the first character
  // and rejects letters that only the current locale recognises.
  if (prefix.empty() || prefix.size() > 40 || !std::isalpha((unsigned char)prefix[0])) return false;
  for (char c : prefix)
    if (!(std::isalnum((unsigned char)c) || c == '_') || (unsigned char)c >= 0x80) return false;
  return true;
}

bool IsStandardHeaderName(const std::string& prefix) {
  // The generated header is named after the prefix, so "math" would produce a math.h beside the
  // <math.h> that the source includes. The comparison is exact and case matters.
  static const char* const TabStandardHeader[] = {
      "assert", "complex", "ctype", "errno", "fenv", "float", "inttypes", "iso646", "limits", "locale",
      "math", "setjmp", "signal", "stdalign", "stdarg", "stdatomic", "stdbit", "stdbool", "stdckdint",
      "stddef", "stdint", "stdio", "stdlib", "stdnoreturn", "string", "tgmath", "threads", "time", "uchar",
      "wchar", "wctype"};
  for (const char* name : TabStandardHeader)
    if (prefix == name) return true;
  return false;
}

std::string FormatLiteral(double value, bool singlePrecision) {
  const char* suffix = singlePrecision ? "F" : "";
  // NaN and infinity are handled first, because to_chars would write "nan" or "inf", which are not
  // C constants.
  if (std::isnan(value)) return std::signbit(value) ? "(-NAN)" : "NAN";
  // The test is made on the value as it will be stored: 1e300 is finite as a double but infinite
  // as a float, and so becomes HUGE_VALF in single precision.
  if (singlePrecision ? std::isinf(float(value)) : std::isinf(value))
    return std::string(value < 0 ? "(-HUGE_VAL" : "HUGE_VAL") + suffix + (value < 0 ? ")" : "");
  std::string text = shortest(value, singlePrecision);
  // Keeps whole numbers floating: 3 becomes "3.0", as "3" would be an int and "3f" is not valid C.
  // Text with an exponent, such as "1e+20", already counts as floating.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text + (singlePrecision ? "f" : "");
}

GeneratedCode WriteControllerCode(const CodeTables& tables, const CodeOptions& options) {
  // The prefix is used as given, so it has to be checked beforehand. fill runs first and the data
  // texts go in afterwards in a single pass, so none of them is searched for placeholders.
  std::string header = fill(headerText(tables, options), options);
  // The note is cleaned before it is wrapped; the other way round, the line breaks added by
  // wrapping would be turned into '?'.
  header = substitute(header, {{"{note}", wrapComment(commentText(options.precisionNote))},
                               {"{inputs}", inputList(tables)},
                               {"{origin}", commentText(options.origin)}});
  return GeneratedCode{header, sourceText(tables, options)};
}
