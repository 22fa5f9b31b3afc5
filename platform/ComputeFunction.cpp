/* Trapeze platform stand-in: the MATLAB function ComputeFunction, provided natively.
 * ComputeFunction(assignment, text) runs the assignment u=[...], then evaluates the text
 * with muParser: u(k) from 1, arithmetic, min max sum prod mean over u or over listed
 * values, the elementary functions, and a bare function name f meaning f(u). Whatever it
 * cannot evaluate gives a nonzero status and no result, and nothing is printed. */
#include <muParser.h>

#include <cctype>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "standin.h"

namespace {

using Values = std::vector<double>;

/* Functions that fold all of u into one value when u is their whole argument. */
const char* const FoldingFunctions[] = {"min", "max", "sum", "prod", "mean"};

bool isFolding(const std::string& name) {
  for (const char* folding : FoldingFunctions)
    if (name == folding) return true;
  return false;
}

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

/* True when the whole text is one MATLAB name. */
bool isName(const std::string& text) {
  if (text.empty() || !isNameStart(text[0])) return false;
  for (char c : text)
    if (!isNameChar(c)) return false;
  return true;
}

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\n\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

/* Reads "u=[v1 v2 ...]" (blanks or commas between the values, an optional ';'). */
bool readAssignment(const std::string& text, Values& u) {
  std::string rest = trimmed(text);
  if (!rest.empty() && rest.back() == ';') rest = trimmed(rest.substr(0, rest.size() - 1));
  size_t open = rest.find('[');
  if (open == std::string::npos || trimmed(rest.substr(0, open)) != "u=" || rest.back() != ']') return false;
  const char* at = rest.c_str() + open + 1;
  const char* last = rest.c_str() + rest.size() - 1; /* the closing bracket */
  for (;;) {
    while (*at == ' ' || *at == ',') ++at;
    if (at == last) return true;
    char* end = nullptr;
    double value = std::strtod(at, &end);
    if (end == at) return false;
    u.push_back(value);
    at = end;
  }
}

double elementOf(void* data, double k) {
  const Values& u = *static_cast<const Values*>(data);
  if (k != std::floor(k) || k < 1 || k > double(u.size()))
    throw mu::ParserError("Index exceeds the number of elements of u");
  return u[size_t(k) - 1];
}

double product(const double* values, int count) {
  double result = 1.0;
  for (int i = 0; i < count; ++i) result *= values[i];
  return result;
}

double mean(const double* values, int count) {
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += values[i];
  return sum / count;
}

double fix(double x) { return std::trunc(x); }
double roundHalfAway(double x) { return std::round(x); }
double floorOf(double x) { return std::floor(x); }
double ceilOf(double x) { return std::ceil(x); }
double modulo(double a, double b) { return b == 0.0 ? a : a - std::floor(a / b) * b; }

/* A parser that knows u(k) and the MATLAB names muParser lacks. */
void prepareParser(mu::Parser& parser, Values& u) {
  parser.DefineFunUserData("u", elementOf, &u, false);
  parser.DefineFun("prod", product);
  parser.DefineFun("mean", mean);
  parser.DefineFun("fix", fix);
  parser.DefineFun("round", roundHalfAway);
  parser.DefineFun("floor", floorOf);
  parser.DefineFun("ceil", ceilOf);
  parser.DefineFun("mod", modulo);
  parser.DefineConst("pi", M_PI);
  for (const char* name : {"inf", "Inf"}) parser.DefineConst(name, INFINITY);
  for (const char* name : {"nan", "NaN"}) parser.DefineConst(name, NAN);
}

/* MATLAB's element-wise operators are the plain ones on scalars. */
std::string withPlainOperators(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    bool elementWise = text[i] == '.' && i + 1 < text.size() &&
                       (text[i + 1] == '*' || text[i + 1] == '/' || text[i + 1] == '^');
    if (!elementWise) plain += text[i];
  }
  return plain;
}

std::string listOfElements(size_t count) {
  std::string list;
  for (size_t k = 1; k <= count; ++k) list += (k > 1 ? ",u(" : "u(") + std::to_string(k) + ")";
  return list;
}

/* The name that ends just before the opening parenthesis that ends `text`, if any. */
std::string calledName(const std::string& text) {
  size_t open = text.find_last_not_of(' ');
  if (open == std::string::npos || text[open] != '(') return "";
  size_t start = open;
  while (start > 0 && isNameChar(text[start - 1])) --start;
  return text.substr(start, open - start);
}

/* Writes u as the list u(1),...,u(n) where it is the whole argument of a folding function,
 * as u(1) elsewhere when u has one element; any other bare u is left to fail. */
std::string withVectorExpanded(const std::string& text, size_t count) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    bool startsName = isNameStart(text[i]) && (i == 0 || !isNameChar(text[i - 1]));
    while (startsName && end < text.size() && isNameChar(text[end])) ++end;
    size_t next = text.find_first_not_of(' ', end);
    char following = next == std::string::npos ? '\0' : text[next];
    if (end == i + 1 && text[i] == 'u' && following != '(') {
      bool folded = following == ')' && isFolding(calledName(out));
      out += folded ? listOfElements(count) : count == 1 ? "u(1)" : "u";
    } else {
      out.append(text, i, end > i ? end - i : 1);
    }
    i = end > i ? end : i + 1;
  }
  return out;
}

/* Evaluates an expression to exactly one value; throws mu::ParserError otherwise. */
double evaluateOne(mu::Parser& parser, const std::string& expression, size_t count) {
  parser.SetExpr(withVectorExpanded(withPlainOperators(expression), count));
  int results = 0;
  double* values = parser.Eval(results);
  if (results != 1) throw mu::ParserError("The expression must give one value");
  return values[0];
}

/* The value of the text: u itself, f(u) for a bare function name f (one value per element
 * for an element-wise function), or the value of an expression or a constant. */
Values evaluateText(const std::string& text, Values& u) {
  mu::Parser parser;
  prepareParser(parser, u);
  std::string name = trimmed(text);
  if (name == "u") return u;
  bool constant = parser.GetConst().count(name) > 0;
  if (!isName(name) || constant || isFolding(name))
    return Values{evaluateOne(parser, isFolding(name) ? name + "(u)" : text, u.size())};
  Values results;
  for (size_t k = 1; k <= u.size(); ++k)
    results.push_back(evaluateOne(parser, name + "(u(" + std::to_string(k) + "))", u.size()));
  return results;
}

/* ComputeFunction(assignment, text): one result, a 1xN double row; 1 on any failure. */
int ComputeFunction(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
  if (nlhs > 0) plhs[0] = nullptr;
  if (nlhs > 1 || nrhs != 2 || !mxIsChar(prhs[0]) || !mxIsChar(prhs[1])) return 1;
  Values u, results;
  try {
    if (!readAssignment(prhs[0]->text, u)) return 1;
    results = evaluateText(prhs[1]->text, u);
  } catch (const mu::ParserError&) {
    return 1;
  } catch (const std::exception&) { /* memory ran short: a failed call too */
    return 1;
  }
  if (results.empty()) return 1;
  if (nlhs == 0) return 0;
  plhs[0] = mxCreateDoubleMatrix(1, results.size(), mxREAL);
  for (size_t i = 0; i < results.size(); ++i) mxGetPr(plhs[0])[i] = results[i];
  return 0;
}

} // namespace

void RegisterComputeFunction() { RegisterMatlabFunction("ComputeFunction", ComputeFunction); }
