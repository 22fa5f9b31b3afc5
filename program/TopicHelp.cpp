/* trapeze host: the help of the model file and of each block. */
#include "TopicHelp.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "BuiltinBlocks.h"

// PrintModelHelp walks this table up to the null key, so a new field goes above that entry. A
// newline inside a meaning needs no spaces after it, since printIndented lines up what follows.
const ModelKeyHelp TabModelKeyHelp[] = {
    {"description", "free text, not read"},
    {"steps", "the number of simulation steps (required)"},
    {"sample_time", "seconds per step, 1 when left out; step k runs at time k x sample_time"},
    {"blocks", "the blocks, each {\"name\": NAME, KIND: ...}; names are unique and hold no ':', ',' or '\"'"},
    {"lines", "[\"from\", \"to\"] pairs, a port written \"block\" (port 1) or \"block:N\"; one output may\n"
              "feed many inputs, every input is fed exactly once"},
    {"record", "the output ports written to the CSV, in order: columns block or block[i], block:N[i]\n"
               "for ports after the first, block[TERM] for a symbolic signal's grades; a list of ports\n"
               "in place of one is drawn in one panel by --plot"},
    {nullptr, nullptr},
};

// The text ends without a newline; PrintModelHelp writes the last one.
const char* const ModelHelpClosing =
    "An S-function block is {\"name\": NAME, \"sfunction\": BLOCK, \"parameters\": [...]}, its\n"
    "dialog parameters in order (a string a text, a number a number, a list of numbers a row),\n"
    "or \"parameters\": {\"name\": value, ...} by the names trapeze help BLOCK lists, every one\n"
    "given once, a code by its name or its number.\n"
    "\n"
    "A delay, an integrator and a transfer whose numerator starts with 0 answer from their past\n"
    "alone, so they close feedback loops; any other loop is an algebraic loop, a model error.\n"
    "t is the time of the step, step x sample_time. Relative file names in parameters and in\n"
    "from_csv are taken in the model file's folder; a model on standard input (-) takes them in\n"
    "the current folder.";

namespace {

/* Writes `text` with every line after the first indented by `indent` spaces. */
void printIndented(FILE* out, const char* text, int indent) {
  for (const char* at = text; *at != '\0'; ++at) {
    std::fputc(*at, out);
    // An empty string padded to a width of `indent` gives just that many spaces.
    if (*at == '\n') std::fprintf(out, "%*s", indent, "");
  }
  std::fputc('\n', out);
}

/* A value a model may give the parameter, for the example entry: its data file's usual name,
 * a code by its name, else a number or text the block takes. */
std::string exampleValue(const DialogParameter& parameter) {
  // The data file decides first, and the switch returns for each kind but None. Only a parameter
  // without a file goes on to its codes, then to the table of names, then to the fallback for its
  // class.
  switch (parameter.file) {
  case DataFile::Partition: return "\"level.txt\"";
  case DataFile::PartitionList: return "\"error.txt change.txt\"";
  case DataFile::MamdaniRules:
  case DataFile::SugenoRules: return "\"rules.txt\"";
  case DataFile::Defuzzification: return "\"move.txt\"";
  case DataFile::PlanarPartition: return "\"plane.txt\"";
  case DataFile::None: break;
  }
  if (parameter.codes.count > 0) {
    // Code 5 may be missing from this parameter's codes; the first code of the list then stands
    // in, which the count above zero guarantees is there.
    const char* name = FindCodeName(parameter.codes, 5); /* a method: the centre of gravity */
    return std::string("\"") + (name != nullptr ? name : parameter.codes.codes[0].name) + "\"";
  }
  struct Example { const char* name; const char* value; };
  // The values are pasted into JSON as they stand, so a text carries its own escaped quotes and a
  // number has none.
  static const Example examples[] = {{"points", "101"},       {"inputs", "2"},           {"adaptation", "\"+\""},
                                     {"operator", "\"max(u)\""}, {"signs", "\"+-\""},   {"mode", "1"},
                                     {"left-spread", "-1"},     {"right-spread", "1"}};
  for (const Example& example : examples)
    if (std::strcmp(example.name, parameter.name) == 0) return example.value;
  // A parameter the table does not name still gets a value of its class, which keeps the entry
  // valid JSON.
  return parameter.kind == ParameterClass::Text ? "\"\"" : "0";
}

} // namespace

const BlockDialog* FindBlockDialogAnyCase(const std::string& name) {
  // The lengths are compared first because std::equal is given no end for the second range and
  // would run past a shorter block name. The casts to unsigned char keep std::tolower defined for
  // negative chars.
  for (const BlockDialog* dialog : TabBlockDialog)
    if (name.size() == std::strlen(dialog->block) &&
        std::equal(name.begin(), name.end(), dialog->block, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return dialog;
  return nullptr;
}

void PrintModelHelp(FILE* out) {
  std::fputs("A model file is one JSON object:\n\n", out);
  for (const ModelKeyHelp* key = TabModelKeyHelp; key->key != nullptr; ++key) {
    // Two spaces, a key padded to 12 and one more space make 15 columns, the indent passed below,
    // so that later lines of a meaning start under its first. A key longer than 12 would break
    // this.
    std::fprintf(out, "  %-12s ", key->key);
    printIndented(out, key->meaning, 15);
  }
  std::fputs("\nBuilt-in blocks and sources, each {\"name\": NAME, KIND: ...}:\n\n", out);
  for (const BuiltinKind* kind = TabBuiltinKind; kind->name != nullptr; ++kind)
    std::fprintf(out, "  %s\n      %s\n", kind->form, kind->meaning);
  std::fputs("\n", out);
  std::fputs(ModelHelpClosing, out);
  std::fputs("\n", out);
}

// The block's name in the model is its S-function's name in lower case: Gradex becomes "name":
// "gradex" beside "sfunction": "Gradex". MinimalModel builds the same name for its lines and its
// record, so the two must change together.
std::string ExampleBlockEntry(const BlockDialog& dialog) {
  std::string name = dialog.block;
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string entry = "{\"name\": \"" + name + "\", \"sfunction\": \"" + dialog.block + "\", \"parameters\": {";
  // The comma goes before each parameter but the first, so a dialog without parameters gives an
  // empty object.
  for (int k = 0; k < dialog.parameterCount; ++k)
    entry += std::string(k == 0 ? "" : ", ") + "\"" + dialog.parameters[k].name + "\": " + exampleValue(dialog.parameters[k]);
  return entry + "}}";
}

std::string MinimalModel(const BlockDialog& dialog) {
  /* the blocks fed by crisp values, and a value for each of their ports */
  struct Fed { const char* block; std::vector<const char*> inputs; };
  // One text per input port, in port order: "[0, 0]" is a single port fed a row of two, while
  // ChainSet has two ports with a number each.
  static const Fed fed[] = {{"Gradex", {"3"}}, {"GradexDuo", {"[0, 0]"}}, {"ChainSet", {"0.05", "-0.02"}},
                            {"ChainVal", {"0.05", "-0.02"}}, {"Apexel", {"1"}}};
  const Fed* found = nullptr;
  for (const Fed& one : fed) found = std::strcmp(one.block, dialog.block) == 0 ? &one : found;
  // An empty text tells PrintBlockHelp to leave out the section on a whole model.
  if (found == nullptr) return "";
  std::string name = dialog.block;
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string model = "{\"steps\": 1, \"blocks\": [\n", lines;
  // Port p + 1 gets a source and a line of its own. For ChainSet, x1 is the constant 0.05 and x2
  // is -0.02, with the lines ["x1", "chainset:1"] and ["x2", "chainset:2"]. A source can end with
  // a comma every time because the block's entry follows the last one.
  for (size_t p = 0; p < found->inputs.size(); ++p) {
    std::string source = "x" + std::to_string(p + 1);
    model += "    {\"name\": \"" + source + "\", \"constant\": " + found->inputs[p] + "},\n";
    lines += std::string(p == 0 ? "" : ", ") + "[\"" + source + "\", \"" + name + ":" + std::to_string(p + 1) + "\"]";
  }
  return model + "    " + ExampleBlockEntry(dialog) + "],\n  \"lines\": [" + lines + "], \"record\": [\"" + name + "\"]}";
}

void PrintBlockHelp(FILE* out, const BlockDialog& dialog) {
  std::fprintf(out, "%s: %s\n\nInputs: %s\nOutputs: %s\n\nDialog parameters, in order:\n", dialog.block, dialog.purpose,
               dialog.inputs, dialog.outputs);
  for (int k = 0; k < dialog.parameterCount; ++k) {
    const DialogParameter& parameter = dialog.parameters[k];
    std::fprintf(out, "  %d  %-18s %-6s %s", k + 1, parameter.name, parameter.kind == ParameterClass::Text ? "text" : "number",
                 parameter.meaning);
    std::fputc('\n', out);
    // A parameter without codes has a count of 0 and prints no lines here.
    for (int c = 0; c < parameter.codes.count; ++c)
      std::fprintf(out, "       %-18s %d\n", parameter.codes.codes[c].name, parameter.codes.codes[c].code);
  }
  std::fprintf(out,
               "\nIn a model, by name (codes by their names or numbers), or as the list in this order:\n\n  %s\n\n"
               "Lines feed its input ports and \"record\" names it to see its output; trapeze help\n"
               "model tells the rest of the model file.\n",
               ExampleBlockEntry(dialog).c_str());
  std::string model = MinimalModel(dialog);
  if (!model.empty()) std::fprintf(out, "\nA whole model, run beside the data files it names:\n\n  %s\n", model.c_str());
}
