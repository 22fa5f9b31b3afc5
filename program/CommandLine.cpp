/* trapeze host: a verb's command line in the one form its reader takes. */
#include "CommandLine.h"

#include <charconv>
#include <sstream>


namespace {

// A lone "-" is an operand. A negative number passes this test too, so ArrangeVerbWords also asks
// readsAsNumber.
bool isOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

/* A synopsis word without its brackets and trailing "..." ("[--at" -> "--at"). */
std::string bareWord(std::string word) {
  while (!word.empty() && word.front() == '[') word.erase(word.begin());
  // The dots go before the closing brackets, which they hide in a word such as "NAME]...".
  if (word.size() >= 3 && word.compare(word.size() - 3, 3, "...") == 0) word.resize(word.size() - 3);
  while (!word.empty() && word.back() == ']') word.pop_back();
  return word;
}

// The number must fill the whole word: "-0.5" reads as one, "-5x" does not.
bool readsAsNumber(const std::string& word) {
  double value = 0;
  auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), value);
  return status == std::errc() && end == word.data() + word.size();
}

const VerbGrammar::Option* findOption(const VerbGrammar& grammar, const std::string& name) {
  for (const VerbGrammar::Option& option : grammar.options)
    if (option.name == name) return &option;
  return nullptr;
}

} // namespace

// One pass over the synopsis words. "MODEL [-o OUT.csv] [--json]" gives one required operand, -o
// with a value and --json without.
VerbGrammar ReadVerbGrammar(const CommandHelp& verb) {
  VerbGrammar grammar;
  std::istringstream words(verb.synopsis);
  std::vector<std::string> tokens;
  for (std::string token; words >> token;) tokens.push_back(token);
  for (size_t at = 0; at < tokens.size(); ++at) {
    const std::string& token = tokens[at];
    std::string bare = bareWord(token);
    if (token == "...") {
      /* "X1 X2 ...": one or more */
      grammar.moreOperands = true;
      // For "X1 X2 ..." both counts are 2 here, so the required one drops to 1.
      if (grammar.requiredOperands == grammar.operands.size() && grammar.requiredOperands > 0) --grammar.requiredOperands;
    } else if (isOptionWord(bare)) {
      /* "[-o OUT.csv]" and "-o DIR" take a value; "[--json]" closes on its own name */
      bool closed = token.back() == ']' || (token.size() > 3 && token.compare(token.size() - 4, 4, "]...") == 0);
      // A following word that opens its own bracket is an optional operand, not this option's
      // value.
      bool takesValue = !closed && at + 1 < tokens.size() && !isOptionWord(bareWord(tokens[at + 1])) &&
                        tokens[at + 1].front() != '[';
      grammar.options.push_back({bare, takesValue});
      if (takesValue) ++at;
    } else {
      grammar.operands.push_back(bare);
      if (token.front() != '[') ++grammar.requiredOperands;
    }
  }
  return grammar;
}

// Rebuilds words as the verb, the operands, then the options, each value right after its option:
// "run -o a.csv m" becomes "run m -o a.csv". The verb must already be in words[0]. On failure
// problem holds the reason and words is unchanged.
bool ArrangeVerbWords(const CommandHelp& verb, std::vector<std::string>& words, std::string& problem) {
  VerbGrammar grammar = ReadVerbGrammar(verb);
  std::vector<std::string> operands, options;
  bool onlyOperands = false;
  for (size_t at = 1; at < words.size(); ++at) {
    std::string word = words[at];
    if (onlyOperands || !isOptionWord(word) || readsAsNumber(word)) {
      operands.push_back(word);
      continue;
    }
    // The first "--" is dropped; whatever follows is an operand, even another "--".
    if (word == "--") {
      onlyOperands = true;
      continue;
    }
    std::string value;
    bool joined = false;
    // Only the first "=" splits, so "--set=a=b" has the value "a=b". A short option is not split.
    if (size_t equals = word.find('='); word.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = word.substr(equals + 1);
      word.resize(equals);
      joined = true;
    }
    // Done after the split so that "--output=a.csv" also turns into -o, unless the verb has its
    // own --output.
    if (word == "--output" && findOption(grammar, "--output") == nullptr && findOption(grammar, "-o") != nullptr) word = "-o";
    const VerbGrammar::Option* option = findOption(grammar, word);
    if (option == nullptr) return problem = "unknown option " + word, false;
    if (!option->takesValue && joined) return problem = word + " takes no value", false;
    options.push_back(word);
    if (!option->takesValue) continue;
    if (!joined) {
      if (at + 1 >= words.size()) return problem = word + " needs a value", false;
      // The next word is taken unexamined, so a value may itself begin with "-".
      value = words[++at];
    }
    options.push_back(value);
  }
  // requiredOperands never exceeds the number of named operands, so the index below stays in
  // range.
  if (operands.size() < grammar.requiredOperands)
    return problem = "missing " + grammar.operands[operands.size()], false;
  if (!grammar.moreOperands && operands.size() > grammar.operands.size())
    return problem = "unexpected argument '" + operands[grammar.operands.size()] + "'", false;
  words.resize(1);
  words.insert(words.end(), operands.begin(), operands.end());
  words.insert(words.end(), options.begin(), options.end());
  return true;
}

// Returns the exit code so that a command can report and leave in one statement, as CheckCommand
// does.
ExitCode SayVerbUsage(const CommandHelp& verb, const std::string& problem) {
  SayHostMessage(std::string(verb.name) + ": " + problem);
  std::fprintf(stderr, "usage: trapeze %s %s\nsee 'trapeze help %s'\n", verb.name, verb.synopsis, verb.name);
  return ExitModelError;
}

// The verb must be a name that FindCommandHelp finds, since its result is dereferenced at once.
ExitCode SayVerbUsage(const char* verb, const std::string& problem) { return SayVerbUsage(*FindCommandHelp(verb), problem); }
