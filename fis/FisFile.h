/* Trapeze .fis files: the records of a fuzzy inference system as the .fis text format
 * writes it, and the reader of its grammar. Nothing here knows Trapeze's own files; the
 * mapping onto them is FisImport's. */
#pragma once
#include <string>
#include <vector>

/* The grammar, line by line (blank lines and lines whose first non-blank character is '#'
 * or '%' are skipped; blanks may stand around every symbol):
 *   section := '[' ("System" | "Input"k | "Output"k | "Rules") ']'
 *   pair    := key '=' value                              outside [Rules]
 *   value   := string | number | vector | term
 *   string  := "'" characters without "'" "'"
 *   vector  := '[' number { [','] number } ']'            (also '[]')
 *   term    := string ':' string ',' ( vector | '[' text ']' )    keys MF1, MF2, ...
 *   rule    := index { index } ',' index { index } '(' number ')' ':' number    in [Rules]
 * A number is what strtod reads in the C locale; an index is a number whose whole part
 * names a term (fuzzylite writes 1.000, Octave 1.2 for "very" the first term). NaN is
 * refused where a controller would compute with it (ranges, terms, weights). */

/* One membership function: MFk='name':'type',[parameters]. */
struct FisTerm {
  std::string name;
  std::string type;
  std::vector<double> parameters;
  bool numeric = true; /* false when the brackets hold something else (fuzzylite's functions) */
  int line = 0;
  std::string written; /* the type as another format writes it, for the messages; empty for .fis */
};

/* A key that the reader keeps without giving it a meaning (dialects add their own). */
struct FisExtraKey {
  std::string key;
  int line = 0;
};

struct FisVariable {
  std::string name;
  int line = 0;            /* the line of its section header */
  double range[2] = {0, 0};
  int rangeLine = 0;
  std::vector<FisTerm> terms;
  std::vector<FisExtraKey> extraKeys;
};

/* A [System] setting, its text and its line (0 when the file does not give it). Another
 * format read into these records gives its own key and text, for the messages, and the .fis
 * value they stand for. */
struct FisSetting {
  std::string text;
  int line = 0;
  std::string key;     /* the setting's name in its file; empty for the .fis key */
  std::string meaning; /* the .fis value; empty when it is the text */
};

struct FisRule {
  std::vector<double> antecedents; /* per input: term from 1, 0 for none, negative for NOT,
                                      a fraction for a hedge (Octave's .1 somewhat, .2 very, ...) */
  std::vector<double> consequents; /* per output, the same */
  double weight = 1.0;
  int connection = 1;           /* 1 AND, 2 OR */
  int line = 0;
};

struct FisSystem {
  std::string name;
  FisSetting type, andMethod, orMethod, impMethod, aggMethod, defuzzMethod;
  std::vector<FisExtraKey> extraKeys;
  std::vector<FisVariable> inputs;
  std::vector<FisVariable> outputs;
  std::vector<FisRule> rules;
};

/* What went wrong, and where (line from 1; 0 for the file as a whole). */
struct FisProblem {
  int line = 0;
  std::string text;
};

/* The largest .fis file read, in bytes: far past any controller a block holds, small enough
 * that any file within it is read or refused in about a second. */
constexpr size_t FisFileCapacity = size_t(16) << 20;

/* Reads the text of a .fis file and checks that its parts fit together (counts, sections,
 * indices); false with the first problem. */
bool ReadFisSystem(const std::string& text, FisSystem& system, FisProblem& problem);
