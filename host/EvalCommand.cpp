/* trapeze host: one controller block evaluated on every row of an input table. The block
 * runs in a model of its own, fed by one source per input that holds the table's column,
 * one row per step, so every number is the one `run` would compute. */
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ControllerCommands.h"

namespace {

// Takes the command from its words to an exit code: the table is parsed and checked against the
// block's input count, the output is opened, and only then is the block moved into its own plan
// and run. Reading errors travel up as text, gaining a line and then a file name, until `say`
// prints them and hands back the code to return. The table serves as source values, as the columns
// copied to the output and for the line numbers in messages. The run changes the process's folder,
// so relative input and output paths are resolved before it.
ExitCode say(const std::string& text, ExitCode code) {
  std::fprintf(stderr, "trapeze: %s\n", text.c_str());
  return code;
}

struct InputTable {
  std::vector<std::string> columns;
  std::vector<std::vector<double>> rows;
  std::vector<int> lines; /* each row's line in the file */
};

// Taking '\r' off as well lets a table with CRLF line ends read like any other.
std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r"), last = text.find_last_not_of(" \t\r");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) fields.push_back(trimmed(field));
  // getline gives no field after a last comma, so "1,2," would pass as two values; the empty third
  // is added here.
  if (!line.empty() && line.back() == ',') fields.push_back("");
  return fields;
}

/* A field as strtod reads it in the C locale, the whole field. */
bool readValue(const std::string& field, double& value) {
  char* end = nullptr;
  value = std::strtod(field.c_str(), &end);
  // For an empty field strtod stops at once on the terminator, so the end test alone would accept
  // it as 0.
  return !field.empty() && *end == '\0';
}

// A bad field leaves a partial row behind in the table; the caller then gives up the whole table.
bool readRow(const std::string& line, InputTable& table, std::string& error) {
  std::vector<std::string> fields = splitFields(line);
  if (fields.size() != table.columns.size()) {
    error = std::to_string(fields.size()) + " values where the header names " + std::to_string(table.columns.size());
    return false;
  }
  table.rows.emplace_back();
  for (const std::string& field : fields) {
    table.rows.back().push_back(0);
    if (!readValue(field, table.rows.back().back())) {
      error = "'" + field + "' is not a number";
      return false;
    }
  }
  return true;
}

/* Reads the header and every row that is not blank; false with a message and its line. */
bool readTable(std::istream& in, size_t inputs, InputTable& table, std::string& error) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines are counted before they are skipped, so the numbers match the file as an editor
    // shows it.
    ++number;
    if (trimmed(line).empty()) continue;
    // Columns still empty means the header has not been read. A line that is not blank splits into
    // at least one field, so this holds for one such line only, and a block with no inputs is
    // refused by the count below.
    if (table.columns.empty()) {
      table.columns = splitFields(line);
      if (table.columns.size() == inputs) continue;
      error = "line " + std::to_string(number) + ": " + std::to_string(table.columns.size()) +
              " columns where the block has " + std::to_string(inputs) + " inputs";
      return false;
    }
    table.lines.push_back(number);
    if (!readRow(line, table, error)) {
      error = "line " + std::to_string(number) + ": " + error;
      return false;
    }
  }
  if (!table.columns.empty()) return true;
  error = "no header row";
  return false;
}

// The inputs are the blank-separated names in the block's first parameter: "a b  c" counts 3. A
// first parameter that is absent or not text counts 0.
size_t countInputs(const BlockEntry& entry) {
  if (entry.parameters.empty() || !mxIsChar(entry.parameters[0])) return 0;
  // One more than the characters, for the terminator mxGetString writes.
  std::vector<char> list(mxGetNumberOfElements(entry.parameters[0]) + 1);
  mxGetString(entry.parameters[0], list.data(), mwSize(list.size()));
  std::istringstream words(list.data());
  size_t count = 0;
  for (std::string name; words >> name;) ++count;
  return count;
}

/* The block alone in a model of its own, input j fed by the source "eval:j" (a name no
 * model block can have) that holds column j, one row per step. */
ModelPlan evaluationModel(ModelPlan& model, size_t index, const InputTable& table) {
  ModelPlan plan;
  plan.file = model.file, plan.folder = model.folder;
  plan.steps = long(table.rows.size());
  plan.sampleTime = 1.0;
  // The block is moved, not copied, and its emptied entry erased, because both models are released
  // later and the parameters must belong to just one of them. Indices and references into
  // model.blocks taken earlier no longer hold after this.
  BlockEntry block = std::move(model.blocks[index]);
  model.blocks.erase(model.blocks.begin() + long(index)); /* its parameters now belong to the plan */
  for (size_t j = 0; j < table.columns.size(); ++j) {
    BlockEntry source;
    source.name = "eval:" + std::to_string(j + 1);
    source.place = "input column " + std::to_string(j + 1);
    source.kind = BlockKind::Source;
    // Each row becomes a step of width one, so step k feeds the block row k of the table.
    for (const std::vector<double>& row : table.rows) source.values.push_back({row[j]});
    if (table.rows.empty()) source.values.push_back({0.0}); /* a source holds a value; no step reads it */
    // Ports count from 1, columns from 0. The line copies the source's name and place, so it has
    // to be built before the source is moved away.
    plan.lines.push_back(LineEntry{{source.name, 1, source.name, false}, {block.name, int(j) + 1, block.name, false}, source.place});
    plan.blocks.push_back(std::move(source));
  }
  plan.record.push_back(PortRef{block.name, 1, block.name, false});
  plan.blocks.push_back(std::move(block));
  return plan;
}

// The shortest text that reads back to the same double, so an input written 0.10 comes out as 0.1.
// 64 bytes hold any double in this form.
std::string number(double value) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// `rows` may not exceed the rows of the table or of the recording. The header goes out even when
// it is 0.
void writeTable(FILE* out, const InputTable& table, const std::string& block, const Recording& recording, size_t rows) {
  std::string header;
  for (const std::string& column : table.columns) header += column + ",";
  std::fprintf(out, "%s%s\n", header.c_str(), block.c_str());
  for (size_t r = 0; r < rows; ++r) {
    std::string line;
    for (double value : table.rows[r]) line += number(value) + ",";
    // Element 0 of a recorded row is the time; element 1 is the first element of the block's
    // output.
    std::fprintf(out, "%s%s\n", line.c_str(), number(recording.rows[r][1]).c_str());
  }
}

struct EvalArguments {
  // For `inputs` and `out`, empty or "-" means the standard stream.
  std::string model, block, inputs, out;
};

bool openTable(const EvalArguments& arguments, size_t inputs, InputTable& table, std::string& error) {
  bool fromStandardInput = arguments.inputs.empty() || arguments.inputs == "-";
  std::ifstream file;
  if (!fromStandardInput) file.open(arguments.inputs);
  if (!fromStandardInput && !file) {
    error = "cannot read " + arguments.inputs;
    return false;
  }
  if (readTable(fromStandardInput ? std::cin : file, inputs, table, error)) return true;
  error = (fromStandardInput ? std::string("standard input") : arguments.inputs) + ": " + error;
  return false;
}

/* Runs the plan in the model's folder, writes what it computed and names the row that failed. */
ExitCode evaluate(ModelPlan& plan, const InputTable& table, const EvalArguments& arguments, FILE* out,
                  DeliverableShelf& shelf) {
  // The run's own output is thrown away; the results are taken from the recording.
  FILE* discard = std::fopen("/dev/null", "w");
  if (discard == nullptr) return say("eval: cannot open /dev/null", ExitModelError);
  Recording recording;
  RunOptions options{discard, &recording, false, nullptr};
  ExitCode code = chdir(plan.folder.c_str()) == 0 ? RunModel(plan, shelf, options)
                                                  : say("eval: cannot enter " + plan.folder, ExitModelError);
  std::fclose(discard);
  // A step that fails still records its row before the run ends, so the last row is dropped as not
  // computed. With a failure on the third row, 3 rows are recorded, 2 are written, and the message
  // names row 3 and the line in lines[2]. A block that fails before its first step leaves no rows,
  // and no row is named.
  bool stoppedInRow = code == ExitBlockError && !recording.rows.empty();
  size_t done = stoppedInRow ? recording.rows.size() - 1 : recording.rows.size();
  writeTable(out, table, arguments.block, recording, done);
  if (stoppedInRow)
    say("eval: " + arguments.block + " failed on row " + std::to_string(done + 1) + " (line " +
            std::to_string(table.lines[done]) + " of the input table)", code);
  return code;
}

ExitCode evaluateBlock(ModelPlan& model, const EvalArguments& arguments, DeliverableShelf& shelf) {
  int index = FindBlock(model, arguments.block);
  if (index < 0) return say("eval: " + model.file + ": no block " + arguments.block, ExitModelError);
  // This reference points into model.blocks and must not be used once evaluationModel has taken
  // the block out.
  const BlockEntry& entry = model.blocks[size_t(index)];
  if (entry.kind != BlockKind::SFunction || (entry.sfunction != "ChainSet" && entry.sfunction != "ChainVal"))
    return say("eval: " + entry.place + ": eval evaluates a ChainSet or ChainVal block", ExitModelError);
  InputTable table;
  std::string error;
  if (!openTable(arguments, countInputs(entry), table, error)) return say("eval: " + error, ExitModelError);
  // Opening truncates, so it waits until the table has been read: a bad table leaves an existing
  // file as it was, and input and output may be the same file.
  FILE* out = arguments.out.empty() || arguments.out == "-" ? stdout : std::fopen(arguments.out.c_str(), "w");
  if (out == nullptr) return say("eval: cannot write " + arguments.out + ": " + std::strerror(errno), ExitModelError);
  ModelPlan plan = evaluationModel(model, size_t(index), table);
  ExitCode code = evaluate(plan, table, arguments, out, shelf);
  ReleaseModel(plan);
  // Buffered text may reach the disk only here, so a full disk can show up first at fclose; that
  // error then replaces the run's own code. Standard output is left open.
  if (out != stdout && std::fclose(out) != 0) return say("eval: cannot write " + arguments.out, ExitModelError);
  return code;
}

} // namespace

ExitCode EvalCommand(const std::vector<std::string>& words, DeliverableShelf& shelf) {
  std::vector<std::string> options; /* -i, -o */
  if (!ReadVerbOptions(words, 3, {"-i", "-o"}, options))
    return say("eval takes MODEL.json BLOCK [-i INPUTS.csv] [-o OUT.csv]", ExitModelError);
  // Relies on ReadVerbOptions having accepted the words: MODEL and BLOCK present, and one entry in
  // `options` for each name, in the order given.
  EvalArguments arguments{words[1], words[2], options[0], options[1]};
  ModelPlan model;
  std::string error;
  ExitCode code = ReadModelFile(arguments.model, model, error) ? evaluateBlock(model, arguments, shelf)
                                                                : say(error, ExitModelError);
  // Reached on success and failure alike; a block already moved into the plan is no longer in this
  // model.
  ReleaseModel(model);
  return code;
}
