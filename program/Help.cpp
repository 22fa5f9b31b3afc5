/* trapeze host: the help texts. */
#include "Help.h"

#include <cstring>
#include <string>
#include <vector>

// Holds the program's help as constant tables of C strings and prints it in three sizes: the full
// overview, a two-line reminder and the text of one command. The command, option and exit code
// tables end in a row of nulls, and the loops run until they meet it, so a row added before that
// end is printed with no change to the code. FindCommandHelp turns a name into a row, which
// PrintCommandHelp then prints. The printing functions write to the stream they are given and
// leave it open. Summaries in the overview and command details go through printIndented, which
// splits them at their newlines.
const char* const HelpDescription =
    "Runs Trapeze models and the block set's commands with the platform stand-in.";

// Stands between the program's name and COMMAND in PrintUsage alone. PrintShortUsage and
// PrintCommandHelp spell out [OPTION]... in their own format strings, so a change here does not
// reach them. A const at namespace scope would be private to this file; it is the extern
// declaration in Help.h, included above, that lets others link to it, as it does for the tables
// below.
const char* const HelpOptions = "[--path DIR]...";

// The order of the rows is the order in which PrintUsage lists the commands and CommandNames
// returns them. Adjacent literals join into one string, so a line of details ends only where \n is
// written, and a comma dropped between two fields would merge them and move the later ones up. The
// last field would then be null, which printIndented does not test for. The last line of a text
// carries no \n because printIndented adds one. Names must differ, since FindCommandHelp stops at
// the first match, and the null row must stay last.
const CommandHelp TabCommandHelp[] = {
    {"run", "MODEL.json [-o OUT.csv] [--plot FILE.png|FILE.svg]",
     "simulate a model; CSV on standard output or OUT.csv",
     "Simulates the model and prints one CSV row per finished step: step, time, then one\n"
     "column per recorded element. With -o the rows go to OUT.csv (- is standard output).\n"
     "With --plot the recorded signals are also drawn against time by gnuplot, one panel\n"
     "per recorded port or listed group of ports.\n"
     "\n"
     "MODEL.json may be -: the model is then read from standard input and relative file\n"
     "names in its parameters are relative to the current folder; otherwise they are\n"
     "relative to the model file's folder.\n"
     "\n"
     "A block's message goes to standard error exactly as the block set it, after a line\n"
     "naming the block, its S-function, the phase (sizing, start, step N, termination)\n"
     "and, for a message about a file, the file that cannot be read or every file among\n"
     "its parameters. The rows of the steps done stay in the output. Text the blocks print goes to standard error\n"
     "while the CSV goes to standard output.\n"
     "\n"
     "Before any block runs, OUT.csv and the picture must be writable and may be neither\n"
     "the model file, a data file of a block nor each other. OUT.csv is opened once every\n"
     "block has started; the picture replaces FILE only once drawn whole. SIGINT, SIGTERM\n"
     "or SIGHUP ends the run after the row of the step under way, with the signal's status.\n"
     "Rows are written in large blocks, to a terminal or a pipe at least once a second."},
    {"sizes", "NAME 'PARAMS-JSON'", "size one block as its own root; its sizes as JSON",
     "Sizes the block NAME with the dialog parameters given as a JSON list (a string is a\n"
     "text, a number a number, a list of numbers a row) and prints what it declared:\n"
     "parameter count, port widths, sample times, work vectors and options."},
    {"call", "NAME 'ARGS-JSON'", "run one command with its arguments",
     "Runs the command NAME with the arguments given as a JSON list and prints what it\n"
     "printed and each command text it handed to MATLAB on standard output."},
    {"import", "CONTROLLER.fis|.fcl|.fll -o DIR [--points N] [--format fis|fcl|fll] [--approximate]",
     "a .fis, FCL or FLL controller as Trapeze files and the model DIR/CONTROLLER.json",
     "Writes into DIR a partition file per input (INPUT.partition.txt), for each output a\n"
     "rule file (OUTPUT.rules.txt) and for Mamdani a defuzzification file\n"
     "(OUTPUT.defuzz.txt), and the model CONTROLLER.json: a source per input at the middle\n"
     "of its range feeding one ChainSet (Mamdani) or ChainVal (zero-order Sugeno) block per\n"
     "output, every output recorded. It prints the model's path. CONTROLLER.fis may be -,\n"
     "standard input, for the model DIR/controller.json.\n"
     "\n"
     "Every file is written or none: each beside its target under a temporary name, all\n"
     "renamed once all are complete, so a failed write (exit 1, with the system's reason)\n"
     "leaves DIR as it was. A target that is a link, a folder or the input is refused\n"
     "(exit 2). The input is read only when it is a regular file of at most 16 MB.\n"
     "\n"
     "What Trapeze computes exactly as the .fis tools do is mapped silently; what differs a\n"
     "little is mapped with a warning that says how; what it cannot compute is refused with\n"
     "the feature, the variable and the line, and nothing is written. Names that are not\n"
     "Trapeze tokens are rewritten, each rewrite listed. --points sets the samples of the\n"
     "centre of gravity (101 by default, as evalfis; an FLL defuzzifier's resolution N gives\n"
     "N + 1). The extension tells the format (.fcl is IEC 61131-7's FCL, .fll fuzzylite's\n"
     "FLL, any other .fis), or --format does.\n"
     "\n"
     "--approximate maps the smooth shapes a trapezoid cannot hold (gaussmf, gauss2mf,\n"
     "gbellmf, sigmf, dsigmf, psigmf, pimf, smf, zmf and point lists of other shapes) to the\n"
     "trapezoid nearest in the least-squares sense over the variable's range, and FCL's COGS\n"
     "where a singleton concludes several rules as it is; it then evaluates the original by\n"
     "its format's definition and the import through the block on a grid over the inputs'\n"
     "ranges refined near the largest difference, and prints per output\n"
     "'approximation OUTPUT: largest D (P% of the range) at INPUTS, mean M, on GRID'."},
    {"export", "MODEL.json BLOCK [-o CONTROLLER.fis|.fcl|.fll] [--format fis|fcl|fll]",
     "a ChainSet or ChainVal block as a .fis, FCL or FLL file",
     "Reads the block's files as the block reads them and writes them as a .fis file (on\n"
     "standard output without -o): the inputs named after what feeds them, the output\n"
     "after the block, the ranges from the terms. Refused where .fis has no equivalent:\n"
     "defuzzification methods 0 and 1, aggregation -2 or -3, a weighting norm other than\n"
     "the product with weights other than 1. The extension of -o tells the format, or\n"
     "--format does (.fis on standard output)."},
    {"eval", "MODEL.json BLOCK [-i INPUTS.csv] [-o OUT.csv] [--no-header] [--no-result nan|error] [--threads N]",
     "a controller block on every row of a CSV of its inputs",
     "INPUTS.csv (standard input by default) has a header row, then one row per evaluation.\n"
     "Its columns are found by name: each input of the block is named after the block that\n"
     "feeds it (for a port fed by none, after its partition file, without extension); other\n"
     "columns are ignored, so a run's CSV can be fed back. A name missing from the header,\n"
     "and a header of numbers, are refused; --no-header reads a table without a header row,\n"
     "one column per input in port order. The block's controller is opened from its\n"
     "parameters as the block opens it and evaluated on each row, so the numbers are those\n"
     "of a run. The output CSV has the inputs' names and the block's, then each row's inputs\n"
     "and output, every number written so that it reads back exactly.\n"
     "\n"
     "A row where the block gives no output stops the evaluation with the number of the\n"
     "row and its line (--no-result error, the default); with --no-result nan such a row\n"
     "where no rule fires gets an empty output field and the evaluation goes on. The table is\n"
     "read, evaluated and written in blocks, in memory that does not grow with the rows,\n"
     "a block's rows evaluated at once over --threads N threads; by default on this thread\n"
     "alone, or one per processor once the controller is seen to take longer than reading\n"
     "and writing the rows;\n"
     "rows reach a terminal or a pipe at least once a second and as soon as the input\n"
     "pauses. SIGINT, SIGTERM or SIGHUP ends it after a whole row, with the signal's status."},
    {"export-c", "MODEL.json BLOCK [--name PREFIX] [--float] -o DIR",
     "a ChainSet or ChainVal block as standalone C code",
     "Writes the ChainSet or ChainVal block BLOCK of the model as C99 code, DIR/PREFIX.h and\n"
     "DIR/PREFIX.c: static const tables, no heap, no standard I/O, and PREFIX_eval(in), the\n"
     "controller's output for its inputs. DIR is made when missing; PREFIX, the start of\n"
     "every public name, is the block's name unless --name gives it; a PREFIX that names a\n"
     "standard C header (math, stdio, time, ...) is refused. Both files are written or\n"
     "neither: a failed write (exit 1, with the system's reason) keeps the old ones.\n"
     "\n"
     "In double precision the code returns the block's outputs bit for bit when compiled\n"
     "with -ffp-contract=off. With --float it computes in single precision, and its header\n"
     "states the largest difference from double measured over term corners, points beyond\n"
     "the partitions and random points.\n"
     "\n"
     "A controller that cannot start gives the block's own message on standard error and\n"
     "exit 1; an unusable model, block or prefix gives exit 2."},
    {"surface", "MODEL.json BLOCK [--x INPUT] [--y INPUT] [--grid N] [--range INPUT=LOW:HIGH]... [--at INPUT=VALUE]... "
                "[-o SURFACE.csv] [--plot SURFACE.png|.svg] [--threads N]",
     "a controller block's output over a grid of two of its inputs",
     "Evaluates the ChainSet or ChainVal block BLOCK on an N x N grid (41 by default, at most\n"
     "1001) of the inputs --x and --y (by default the first, and the first other input --at\n"
     "does not hold) over --range LOW:HIGH, else across their partitions' spans, from the\n"
     "smallest start to the largest end of their terms. A block of one input, or of two with\n"
     "the other held by --at, gives a curve. The inputs off the axes are held at the values\n"
     "of --at, else at the middle of their spans. An INPUT is the number of its port, from 1,\n"
     "or the block that feeds it.\n"
     "\n"
     "The CSV (standard output without -o) has one header row, then one row per point: x, y\n"
     "and the output, every number written so that it reads back exactly. Where no rule\n"
     "fires the output is left empty, and a message counts those points and names one;\n"
     "the evaluation goes on. --plot draws the surface with contour lines (the curve),\n"
     "those points left as gaps. The controller is opened as the block opens it, so every\n"
     "point is what a run computes there; a block error stops it with the point. A row of\n"
     "the grid's points is evaluated at once over N threads (one per processor by default)."},
    {"explain", "MODEL.json BLOCK X1 X2 ... [--json] [--plot RULES.png|.svg]",
     "which rules of a controller block fire for one input vector, and why",
     "Evaluates the ChainSet or ChainVal block BLOCK at the input values X1 X2 ... (one per\n"
     "input, in port order) and prints each input's grade in every term, then for each rule\n"
     "its premises' terms and grades (* for any term), its activation and, Mamdani, its\n"
     "weight, its weighted grade and its conclusion, or, Sugeno, its conclusion, its\n"
     "normalised weight and its contribution; then, Mamdani, the aggregate of every\n"
     "conclusion symbol; then the output. As an aligned table, its numbers to six significant\n"
     "digits, or as JSON with --json, every number written so that it reads back exactly and\n"
     "equal to what the block computes.\n"
     "\n"
     "--plot also draws the rule view: a row per rule (at most 64), a column per input with\n"
     "the premise's term shaded to its grade and the input marked, an output column with the\n"
     "conclusion clipped at the rule's grade, and a last row with the aggregate and the crisp\n"
     "output marked. Where the block gives no output (no rule fires) everything is printed,\n"
     "the block's message follows on standard error and the exit code is 1."},
    {"plot", "FILE [-o FILE.png|.svg]", "a partition, defuzzification or planar partition file drawn",
     "Draws FILE with gnuplot, no Octave needed: a partition or defuzzification file as the\n"
     "trapezoids of its terms, each labelled with its name above its kernel; a planar\n"
     "partition file as the triangulation the blocks make of its points, each labelled with\n"
     "its symbol. The kind is told from the layout. The file is read with the blocks' own\n"
     "checks and messages. The picture goes to -o, else to the file's stem with .png beside\n"
     "FILE, and its path is printed; it never overwrites FILE."},
    {"check", "MODEL.json", "lint every fuzzy block of a model, compiler-style messages",
     "Reads the data files of every fuzzy block of the model as the block reads them and\n"
     "prints FILE:LINE: error: TEXT or FILE:LINE: warning: TEXT on standard output for each\n"
     "finding, so that an editor jumps to it. Errors are what would stop the block at its\n"
     "start or make it compute something else without a word: a trapezoid not ordered\n"
     "(a <= b <= c <= d), rules the rule table cannot hold (they are not read), a name that\n"
     "matches no term or symbol, counts that disagree, a method or number of points the block\n"
     "refuses. Warnings: a term of zero width, a span of an input where no term grades above\n"
     "0, a term no rule uses, a repeated rule, Sugeno rules of equal premises and different\n"
     "conclusions, a weight of 0 (taken as 1), a centre of gravity so finely sampled that a\n"
     "step takes seconds, and, for a ChainSet or ChainVal block, the points of a grid over its\n"
     "inputs where no rule fires, reported against the rule file with one example. The\n"
     "exit code is 1 when there is an error, 0 otherwise."},
    {"tune", "MODEL.json --vary NAME=LOW:HIGH... --cost KIND:SIGNAL[-SIGNAL]... [--runs N] [--workers N] [--seed S] "
             "[--plot FILE.png|.svg] -o TUNED.json",
     "search fields of a model for the lowest cost of its run; the tuned model",
     "Runs the model again and again with the fields --vary names set within their ranges,\n"
     "measures each run's cost over its recorded signals, and writes the model with the\n"
     "fields that gave the lowest cost as TUNED.json: the model's own text with the tuned\n"
     "values, and its data-file names rewritten so that it runs from its own folder, written\n"
     "in their places, every other byte kept. NAME is the field's path in the model file: the block's\n"
     "name, then the keys under it and the places in a list counted from 1 (scale.gain,\n"
     "rise.step.after, valve.saturation.2); a block name holding '.', '-' or ':' is written\n"
     "in double quotes. BLOCK:terms tunes the corners of a ChainSet or ChainVal block's input\n"
     "partitions, each term kept ordered and each partition its span and names;\n"
     "BLOCK:conclusions[=LOW:HIGH] tunes each rule's conclusion of a ChainVal block. Their\n"
     "tuned files are written beside TUNED.json as TUNED.BLOCK.FILE.\n"
     "\n"
     "A cost is [WEIGHT*]KIND:SIGNAL or KIND:SIGNAL-SIGNAL (the difference of two recorded\n"
     "signals, such as the set point minus the level), KIND iae, ise or itae (the sum of\n"
     "|e|, e^2 or t|e| over the steps times the sample time) or tv (the total variation of\n"
     "a signal, how much it moves); several --cost add up. A run that fails costs a finite\n"
     "penalty above every cost seen, and the search goes on.\n"
     "\n"
     "The search is NLopt's BOBYQA, derivative-free within the bounds, at most --runs runs in\n"
     "all (200 by default), shared among --workers independent searches in processes of\n"
     "their own (one per core by default): the first starts from the model's values, the\n"
     "others from points drawn with --seed (1 by default); the best is kept. The same seed\n"
     "and workers give the same result. It prints the cost before and after, each field's\n"
     "value and the runs; --plot draws the recorded signals before (faint) and after. SIGINT,\n"
     "SIGTERM or SIGHUP ends the search with the best found so far written, and says so."},
    {"design", "MODEL.json [BLOCK] [--port N] [--no-browser]",
     "a page in the browser to design the model's controller blocks",
     "Serves the designer page of the model's ChainSet and ChainVal blocks (BLOCK alone when\n"
     "given) on 127.0.0.1, on port N or a free one, and prints its address with a random\n"
     "token as the first line of standard output; the browser opens it where there is a\n"
     "display, unless --no-browser. The page draws each input's and the output's terms, the\n"
     "rules and the methods, the control surface over two inputs and the rule view at the\n"
     "point clicked; every number is computed by the controller the block runs, so it is\n"
     "what surface and explain print, and what check finds beside the part it names.\n"
     "Corners are dragged or typed, terms and rules added,\n"
     "changed and deleted, methods chosen by name, with undo and redo; the closed loop runs\n"
     "the whole model with the design, and the design is exported as export and export-c\n"
     "write it.\n"
     "\n"
     "Save writes the block's data files that the design changes, and, for a changed method,\n"
     "that block's numbers in the model's text, every other byte kept, all together or none.\n"
     "A file changed since the page opened it is never written over; a file another block\n"
     "names is written only once the page has asked.\n"
     "\n"
     "Requests without the token, with a Host other than 127.0.0.1:PORT or localhost:PORT, or\n"
     "changes from another origin are refused; the page needs no network. SIGINT, SIGTERM\n"
     "or SIGHUP stops it at once with status 0; nothing is written unless saved."},
    {"fit", "DATA.csv --inputs A,B,... --output Y [--terms N|A=N,...] [--shape triangle|trapezoid] [--spacing uniform|quantiles] [--ridge L] [--tune] [--trials N] [--test TEST.csv] [--validate FRACTION] [--seed S] -o DIR",
     "a Sugeno controller (ChainVal) learnt from a table, written as import writes one",
     "Reads the columns A, B, ... and Y of DATA.csv by their names (other columns are\n"
     "ignored; every value finite) and fits a zero-order Sugeno controller, the ChainVal\n"
     "block's: each input gets N terms (3 by default; --terms A=N,B=M,... per input) over the\n"
     "data's span, evenly spaced or at the data's quantiles, triangles or trapezoids with flat\n"
     "kernels, the outer terms shoulders to infinity, named low, medium, high for three and\n"
     "term1, term2, ... beyond; every combination of terms is a rule. The conclusions\n"
     "minimise the squared error plus L times their squares (Eigen's sparse LDLT; without a\n"
     "ridge the least-squares answer of least norm, which needs a row a rule). The default L\n"
     "is a ten-millionth of the rows' squared activation shares summed: it grows with the\n"
     "rows as the error does and shrinks only the rules next to no row activates. Rules no\n"
     "row activates are kept, at 0, and listed.\n"
     "\n"
     "--tune then moves every partition's corners (each kept in order, each partition keeping\n"
     "its span) by NLopt's BOBYQA over the gaps between them, refitting the conclusions at\n"
     "each trial, for at most --trials trials (50 + 150 a gap by default); the result is never\n"
     "worse than the start. A progress bar shows on a terminal. --seed S chooses the rows\n"
     "--validate FRACTION holds out at random (the same rows for the same S).\n"
     "\n"
     "Writes into DIR, all at once and never over DATA.csv or TEST.csv, a partition file per\n"
     "input (A.partition.txt), the rule file Y.rules.txt and the model Y.json, a ChainVal\n"
     "block Y fed by a source per input at the input's median; every number in shortest\n"
     "round-trip digits. Prints the rule count, the ridge, rmse train and, with --test or\n"
     "--validate, rmse test, each the RMSE of the written controller (what eval gives on\n"
     "those rows; the test rows change nothing written), then the model's path."},
    {"help", "[COMMAND]", "this text, the text of one command or block, or the model file's format",
     "Prints the overview of the commands and options, or the usage and details of\n"
     "COMMAND (trapeze COMMAND --help does the same). help BLOCK, the block's name in any\n"
     "case, prints what the block does, its ports and its dialog parameters in order with\n"
     "their names, classes and codes, and a model's entry of the block by those names; help\n"
     "model prints the model file's format: its fields, the built-in blocks and sources with\n"
     "their settings and defaults, lines, record and named parameters."},
    {nullptr, nullptr, nullptr, nullptr},
};

// A summary may hold a \n, as the one of --path does, because PrintUsage indents it line by line;
// the option field is printed on one line as it stands. Only the first field of the closing row is
// tested, so a row placed after it would never be shown.
const OptionHelp TabOptionHelp[] = {
    {"--path DIR", "look for deliverables in DIR, relative to the current folder, first\n(repeatable)"},
    {"-h, --help", "print this text and exit"},
    {"--version", "print the version and exit"},
    {nullptr, nullptr},
};

// The code is text and not a number because one row covers a family: 128+N stands for 130 on
// SIGINT (2), 143 on SIGTERM (15) and 129 on SIGHUP (1), the shell's convention for a process
// ended by a signal. These rows only describe the codes, so a change of a status elsewhere has to
// be written here too.
const ExitCodeHelp TabExitCodeHelp[] = {
    {"0", "done"},
    {"1", "a block or command reported an error, a data file the model names could not be\n"
          "opened or read, an output could not be written, or check found an error"},
    {"2", "an unusable command line, model file, controller file or input table"},
    {"128+N", "ended by the signal N: SIGINT, SIGTERM and SIGHUP after the row under way; a\n"
              "closed pipe ends it as SIGPIPE does"},
    {nullptr, nullptr},
};

// PrintUsage prints this as it stands, not through printIndented, so its lines start at the left
// margin and break only where a \n is written. It has no \n at its end because the format that
// prints it adds one.
const char* const HelpClosing =
    "Deliverables are found in the folders given with --path, then beside the program:\n"
    "in lib/trapeze under its prefix when installed, in the build's deliverables folder.\n"
    "A command's options may come before or after its operands; a long option takes its\n"
    "value as --option VALUE or --option=VALUE, and --output is the long name of -o.";

// Compares whole names, case included: export finds its own row and not that of export-c, while
// Export or expo finds none. `name` must not be null, since strcmp reads it at once. The pointer
// returned leads into the constant table, so it stays valid for the life of the program and the
// caller must not free it.
const CommandHelp* FindCommandHelp(const char* name) {
  // The null test comes before strcmp sees the field, so the closing row ends the search and is
  // never compared.
  for (const CommandHelp* command = TabCommandHelp; command->name != nullptr; ++command)
    if (std::strcmp(command->name, name) == 0) return command;
  // An unknown name gives null, not the closing row. PrintCommandHelp takes a reference, so its
  // caller has to test this result before dereferencing it.
  return nullptr;
}

/* Prints a text of several lines, each indented by `indent` spaces. */
static void printIndented(FILE* out, const char* text, int indent) {
  // The loop has no step of its own: its last statement moves `line` on by at least one character
  // each pass, by the text of the line, by its newline or by both, so it ends. An empty text
  // prints nothing, not even a newline, and `text` must not be null, as the first test already
  // reads it. With an indent of 6, the text a, newline, newline, b prints six spaces and a, an
  // empty line, then six spaces and b.
  for (const char* line = text; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    // The length is cast to int because printf takes a * width or precision as an int; passing a
    // ptrdiff_t or size_t there through the variable arguments would be undefined behaviour. The
    // newline itself is not counted. On a last line without a newline `end` is null, and the rest
    // of the string is the line.
    int length = end != nullptr ? int(end - line) : int(std::strlen(line));
    // %*s with an empty string prints just the indent, and an empty line gets width 0 so that it
    // carries no trailing spaces. The precision in %.*s stops the output at the end of this line,
    // as the text runs on behind it without a terminator. The text is an argument and never the
    // format, so a percent sign in it, such as 'D (P% of the range)' in the details of import,
    // comes out unchanged.
    std::fprintf(out, "%*s%.*s\n", length > 0 ? indent : 0, "", length, line);
    // Skips the newline only if one was found. On the last line `line` must land on the terminator
    // itself; one character further and the loop's test would read past the end of the string. A
    // text that does end in a newline stops here too, without an extra empty line.
    line += length + (end != nullptr ? 1 : 0);
  }
}

// Builds the overview in a fixed sequence: usage and description, commands with their summaries,
// options, exit codes, closing. The details of the commands are left to PrintCommandHelp. The
// results of fprintf are not looked at, so a caller that has to know of a failed write must ask
// the stream.
void PrintUsage(FILE* out) {
  // The two %s are matched by position: HelpOptions completes the usage line to 'usage: trapeze
  // [--path DIR]... COMMAND [ARGUMENTS]' and HelpDescription fills the line after it. Both are
  // strings, so swapping them would still compile.
  std::fprintf(out, "usage: trapeze %s COMMAND [ARGUMENTS]\n%s\n\nCommands:\n", HelpOptions, HelpDescription);
  for (const CommandHelp* command = TabCommandHelp; command->name != nullptr; ++command) {
    std::fprintf(out, "  %s %s\n", command->name, command->synopsis);
    // Six spaces set the summary four columns to the right of the name, which starts after two.
    // The synopsis stays on the name's line whatever its length, since nothing here wraps text.
    printIndented(out, command->summary, 6);
  }
  std::fprintf(out, "\nOptions:\n");
  for (const OptionHelp* option = TabOptionHelp; option->option != nullptr; ++option) {
    std::fprintf(out, "  %s\n", option->option);
    // For --path this prints two lines at the same indent, the second being '(repeatable)'. A
    // plain %s would start that second line at the left margin.
    printIndented(out, option->summary, 6);
  }
  std::fprintf(out, "\nExit codes:\n");
  // Inside this loop `exit` is the table row and hides the C library function of that name, so
  // exit() could not be called here.
  for (const ExitCodeHelp* exit = TabExitCodeHelp; exit->code != nullptr; ++exit) {
    std::fprintf(out, "  %-6s ", exit->code);
    printIndented(out, exit->meaning, 9);
  }
  // The newline in front leaves an empty line after the last exit code; the one behind ends the
  // last line of HelpClosing, which has none itself.
  std::fprintf(out, "\n%s\n", HelpClosing);
}

// Reads no table: both lines are in the format string itself, so a percent sign added to them
// would have to be doubled. The second line sends the reader to the help command, so it has to
// change if that row of TabCommandHelp is renamed.
void PrintShortUsage(FILE* out) {
  std::fprintf(out, "usage: trapeze [OPTION]... COMMAND [ARGUMENTS]\nsee 'trapeze help'\n");
}

// Copies each name into a std::string of its own, so the caller may sort, extend or change the
// list without touching the table. The vector is built anew on every call.
std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  // The test against null keeps the closing row out of the list; building a std::string from a
  // null pointer is undefined behaviour.
  for (const CommandHelp* command = TabCommandHelp; command->name != nullptr; ++command) names.push_back(command->name);
  return names;
}

// `command` must have its four fields set, since they reach %s and printIndented untested, so the
// closing row of the table must not be passed. For the help command the first line reads 'usage:
// trapeze [OPTION]... help [COMMAND]', followed by the summary, an empty line and the details.
void PrintCommandHelp(FILE* out, const CommandHelp& command) {
  std::fprintf(out, "usage: trapeze [OPTION]... %s %s\n%s\n\n", command.name, command.synopsis, command.summary);
  // With an indent of 0 the lines come out as they stand in the table, and printIndented ends the
  // last one with the newline that the details lack.
  printIndented(out, command.details, 0);
}

// TRAPEZE_PROGRAM_VERSION has to expand to a C string, quotes included, because %s reads a
// pointer; a bare number would be taken for one.
void PrintVersion(FILE* out) { std::fprintf(out, "trapeze %s\n", TRAPEZE_PROGRAM_VERSION); }
