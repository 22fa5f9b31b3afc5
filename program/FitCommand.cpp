/* trapeze host: fit, a Sugeno controller learnt from a table and written as import writes a
 * controller: a partition file per input, the rule file and the model DIR/OUTPUT.json, all
 * at once. Every RMSE printed is that of the written controller, the numbers eval gives. */
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <sstream>

#include "CommandLine.h"
#include "ControllerCommands.h"
#include "CsvReader.h"
#include "FileSet.h"
#include "Fit.h"
#include "Progress.h"

namespace {

// Learns a controller from the rows of a CSV table, writes it as model files and reports its
// errors. FitCommand leads the data through in a fixed order: options, training table, test rows,
// fit, test predictions, files, printed result. The predictions are computed before anything is
// written, so a plan that cannot be evaluated leaves no files, and figures are printed only once
// the files are in place. The training and test tables share one layout, a vector per input plus
// one for the output.
struct FitArguments {
  std::string data, test, folder;
  std::vector<std::string> inputs;
  std::string output;
  std::string terms = "3";
  double validate = 0;
  FitOptions options;
};

std::vector<std::string> splitList(const std::string& text) {
  // An empty item between two commas is kept, so "a,,b" gives three items, while a comma at the
  // very end adds none and empty text gives an empty list.
  std::vector<std::string> items;
  std::istringstream list(text);
  for (std::string item; std::getline(list, item, ',');) items.push_back(item);
  return items;
}

// Serves whole numbers and fractions alike and succeeds only if the number uses up the entire
// text: "12x", " 12" and "+12" all fail. A double may still come out as infinity or NaN, so
// callers have to check the range themselves. After a failure the value may already have been
// changed, as "12x" stores 12.
template <class Number>
bool readWhole(const std::string& text, Number& value) {
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && status == std::errc() && end == text.data() + text.size();
}

/* --terms N for every input, or A=N,B=M,... (3 for an input it does not name). */
bool readTerms(const FitArguments& arguments, std::vector<int>& counts, std::string& problem) {
  counts.assign(arguments.inputs.size(), 3);
  int every = 0;
  // A plain number is tried first and holds for every input; any text that is not one is read as a
  // list.
  if (readWhole(arguments.terms, every)) return counts.assign(arguments.inputs.size(), every), true;
  for (const std::string& item : splitList(arguments.terms)) {
    // With inputs A, B and C, "A=5,B=2" gives the counts 5, 2 and 3. An item without "=" is looked
    // up whole, and the test for npos comes first below, so its missing number is never read.
    size_t equals = item.find('=');
    auto named = std::find(arguments.inputs.begin(), arguments.inputs.end(), item.substr(0, equals));
    if (equals == std::string::npos || named == arguments.inputs.end() ||
        !readWhole(item.substr(equals + 1), counts[size_t(named - arguments.inputs.begin())]))
      return problem = "--terms takes N, or INPUT=N,... for inputs of --inputs, not '" + item + "'", false;
  }
  return true;
}

/* The option words after the operand DATA.csv, in the order ArrangeVerbWords leaves them. */
bool readOptions(const std::vector<std::string>& words, FitArguments& arguments, std::string& problem) {
  FitOptions& options = arguments.options;
  for (size_t at = 2; at < words.size(); ++at) {
    const std::string& option = words[at];
    if (option == "--tune") {
      options.tune = true;
      continue;
    }
    // Every option except --tune takes the word behind it, so the words must arrive with a value
    // after each such option. A value may itself start with a dash.
    const std::string& value = words[++at];
    // Options that take free text leave this true; the others set it to whether their value was
    // acceptable.
    bool read = true;
    if (option == "--inputs") arguments.inputs = splitList(value);
    else if (option == "--output") arguments.output = value;
    else if (option == "--terms") arguments.terms = value;
    else if (option == "-o") arguments.folder = value;
    else if (option == "--test") arguments.test = value;
    else if (option == "--shape") options.shape = value == "trapezoid" ? FitTrapezoids : FitTriangles, read = value == "triangle" || value == "trapezoid";
    else if (option == "--spacing") options.spacing = value == "quantiles" ? FitQuantiles : FitUniform, read = value == "uniform" || value == "quantiles";
    else if (option == "--ridge") read = readWhole(value, options.ridge) && std::isfinite(options.ridge) && options.ridge >= 0;
    else if (option == "--validate") read = readWhole(value, arguments.validate) && arguments.validate > 0 && arguments.validate < 1;
    else if (option == "--seed") read = readWhole(value, options.seed);
    else if (option == "--trials") read = readWhole(value, options.trials) && options.trials > 0;
    // The lambda is called on the spot to choose the end of the message. Its last return serves
    // both --seed and --trials, which differ only in whether 0 is allowed.
    if (!read) return problem = option + ": '" + value + "' is not " + [&] {
      if (option == "--shape") return std::string("triangle or trapezoid");
      if (option == "--spacing") return std::string("uniform or quantiles");
      if (option == "--ridge") return std::string("a number 0 or above");
      if (option == "--validate") return std::string("a fraction between 0 and 1");
      return std::string("a whole number") + (option == "--trials" ? " above 0" : " 0 or above");
    }(), false;
  }
  if (arguments.inputs.empty() || arguments.output.empty() || arguments.folder.empty())
    return problem = "takes --inputs, --output and -o", false;
  // A validate of 0 means the option was not given, since a given fraction must lie strictly
  // between 0 and 1.
  if (!arguments.test.empty() && arguments.validate > 0) return problem = "takes --test or --validate, not both", false;
  // Has to come after the loop: the counts are sized and matched by --inputs, which may follow
  // --terms on the command line.
  return readTerms(arguments, options.termCounts, problem);
}

/* The columns of `names` of every row of the table at `path`; false with the message. */
bool readTable(const std::string& path, const std::vector<std::string>& inputs, const std::string& output, FitData& data,
               std::string& error) {
  data = FitData{inputs, output, std::vector<std::vector<double>>(inputs.size()), {}};
  CsvReader reader;
  std::vector<std::string> header, names = inputs;
  // The output goes last, so in each row read below its value follows those of the inputs.
  names.push_back(output);
  CsvColumns columns;
  CsvRows rows;
  bool read = OpenCsvInput(reader, path, true, error) && ReadCsvHeader(reader, header, error) &&
              FindCsvColumns(header, names, columns, error);
  // Set after FindCsvColumns has filled in the columns and before the first row is read.
  columns.finite = true;
  // The result of each batch is stored in read inside the condition, so an error halfway through
  // the table is still known after the loop, while an empty batch ends it with read true.
  while (read && (read = ReadCsvRows(reader, columns, 4096, rows, error)) && rows.count > 0)
    for (size_t r = 0; r < rows.count; ++r) {
      // The batch holds its values row after row, names.size() to a row, and is turned into one
      // vector per input. With two inputs a row has three values, so the output of row 3 stands at
      // 3 * 3 + 2 = 11.
      for (size_t j = 0; j < inputs.size(); ++j) data.inputs[j].push_back(rows.values[r * names.size() + j]);
      data.output.push_back(rows.values[r * names.size() + inputs.size()]);
    }
  CloseCsvInput(reader);
  if (!read) error = path + ": " + error;
  return read;
}

void showTrial(void* context, int trials, int mostTrials, double) {
  auto& progress = *static_cast<Progress*>(context);
  // The number of trials is known only to the fit, so the total is set from each call, before the
  // progress is drawn with it.
  progress.steps = mostTrials;
  ShowProgress(progress, trials);
}

std::string ruleList(const std::vector<int>& rules) {
  std::string list;
  // Rules are counted from 0 inside and from 1 in print: {0, 4} is shown as "1 5".
  for (int rule : rules) list += (list.empty() ? "" : " ") + std::to_string(rule + 1);
  return list;
}

/* The files of the fitted controller in its folder, written together; never over an input. */
ExitCode writeController(const FitArguments& arguments, const FitResult& result) {
  FileSet set;
  set.makeFolders = true;
  for (const WrittenFile& file : WriteControllerFiles(result.plan, arguments.output))
    set.files.push_back({(std::filesystem::path(arguments.folder) / file.name).string(), file.text});
  // The tables read are listed as inputs so that no controller file can replace them. An absent
  // --test and "-" for standard input name no file and are left out.
  for (const std::string& input : {arguments.data, arguments.test})
    if (!input.empty() && input != "-") set.inputs.push_back(input);
  std::string error;
  FileSetOutcome outcome = WriteFileSet(set, error);
  if (outcome == FileSetOutcome::Written) return ExitSuccess;
  return SayProblem("fit: " + error + "; nothing written", outcome == FileSetOutcome::Refused ? ExitModelError : ExitBlockError);
}

void printResult(const FitArguments& arguments, const FitResult& result) {
  std::printf("rules %zu\n", result.plan.outputs[0].rules.size());
  if (!result.silentRules.empty()) std::printf("rules no row activates %s\n", ruleList(result.silentRules).c_str());
  std::printf("ridge %s\n", FormatNumber(result.ridge).c_str());
  // The error before tuning is shown only when tuning was asked for; the line printed after it
  // gives the final one.
  if (arguments.options.tune)
    std::printf("tune %d trials, rmse train %s before%s\n", result.trials, FormatNumber(result.startRmse).c_str(),
                result.tuneNote.empty() ? "" : ("; " + result.tuneNote).c_str());
  std::printf("rmse train %s\n", FormatNumber(result.rmse).c_str());
}

/* The test rows, from --test or held out by --validate; none without either. */
bool splitTest(const FitArguments& arguments, FitData& train, FitData& test, std::string& error) {
  if (!arguments.test.empty()) return readTable(arguments.test, arguments.inputs, arguments.output, test, error);
  // The test table stays empty here, and FitCommand takes an empty test output as the sign to skip
  // the test error.
  if (arguments.validate == 0) return true;
  std::vector<size_t> kept, held;
  SplitRows(train.output.size(), arguments.validate, arguments.options.seed, kept, held);
  // The held rows must be picked first: both index lists refer to the full table, which the next
  // line replaces with the kept rows.
  test = SelectRows(train, held);
  train = SelectRows(train, kept);
  // With few rows or an extreme fraction the split can leave one side empty, and then there is
  // nothing to fit or nothing to measure.
  if (test.output.empty() || train.output.empty()) return error = "--validate leaves no row to fit or none to test", false;
  return true;
}

} // namespace

ExitCode FitCommand(const std::vector<std::string>& words) {
  FitArguments arguments;
  // Read before any check, so the caller must have made sure that the operand is there.
  arguments.data = words[1];
  std::string error;
  if (!readOptions(words, arguments, error)) return SayVerbUsage("fit", error);
  FitData train, test;
  if (!readTable(arguments.data, arguments.inputs, arguments.output, train, error) || !splitTest(arguments, train, test, error))
    return SayProblem("fit: " + error, ExitModelError);
  FitResult result;
  Progress progress = StartProgress(isatty(STDERR_FILENO) == 1, 1); /* the trials told by the first */
  // The fit reports back through a bare pointer to the local progress, which therefore has to
  // outlive the FitController call.
  arguments.options.progress = showTrial, arguments.options.progressContext = &progress;
  bool fitted = FitController(train, arguments.options, result, error);
  // Ends the progress display whether or not the fit succeeded, before any message or result is
  // printed.
  EndProgress(progress, result.trials);
  if (!fitted) return SayProblem("fit: " + arguments.data + ": " + error, ExitModelError);
  std::vector<double> predictions;
  // The test error is measured on the plan that is about to be written, with the test columns in
  // the same input order as the training ones.
  if (!test.output.empty() && !EvaluatePlan(result.plan, test.inputs, predictions, error))
    return SayProblem("fit: " + error, ExitBlockError);
  if (ExitCode written = writeController(arguments, result); written != ExitSuccess) return written;
  printResult(arguments, result);
  if (!test.output.empty()) std::printf("rmse test %s\n", FormatNumber(RootMeanSquareError(predictions, test.output)).c_str());
  std::printf("%s\n", (std::filesystem::path(arguments.folder) / (arguments.output + ".json")).string().c_str());
  return ExitSuccess;
}
