/* trapeze host: the built-in blocks and sources. */
#include "BuiltinBlocks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <numbers>

#include "CsvReader.h"
#include "ModelDocument.h"
#include "ModelFile.h"

namespace {

// Stands for a limit left out: clamping to it leaves a value as it is.
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Returns false so that a reader can set the message and give up in one expression, as in "return
// read(...) || fail(...)".
bool fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// Multiplied from the step number, not summed step by step, so rounding errors do not build up
// over a long run.
double timeOf(const BuiltinBlock& block, long step) { return double(step) * block.sampleTime; }

// ---- reading the parameters

/* The member `key` of an object; a null value when it has none. */
const JsonValue& memberOf(const JsonValue& object, const char* key) {
  // Static, so the returned reference outlives the call. A missing key then fails the caller's
  // type test just as a null value does, and needs no case of its own.
  static const JsonValue none;
  const JsonValue* found = object.find(key);
  return found != nullptr ? *found : none;
}

bool isFiniteNumber(const JsonValue& value) { return value.isNumber() && std::isfinite(value.number); }

/* A number or a non-empty list of numbers, as a vector. */
bool readVector(const JsonValue& value, std::vector<double>& vector) {
  // Unlike readFiniteList, this asks only for numbers. Both append to the vector given, so callers
  // pass an empty one, and both may leave it partly filled when they return false.
  if (value.isNumber()) {
    vector = {value.number};
    return true;
  }
  if (!value.isList() || value.items.empty()) return false;
  for (const JsonValue& element : value.items) {
    if (!element.isNumber()) return false;
    vector.push_back(element.number);
  }
  return true;
}

/* A non-empty list of finite numbers. */
bool readFiniteList(const JsonValue& value, std::vector<double>& list) {
  if (!value.isList() || value.items.empty()) return false;
  for (const JsonValue& element : value.items) {
    if (!isFiniteNumber(element)) return false;
    list.push_back(element.number);
  }
  return true;
}

/* A key of an object kind read into a number field, with its default when not required. */
struct NumberKey {
  const char* key;
  // A pointer to a member: the row that names the key also says which field of the parameters it
  // fills.
  double BuiltinParameters::*field;
  bool required;
};

/* The number key of `numbers` named `key`; null when there is none. */
const NumberKey* findNumberKey(std::initializer_list<NumberKey> numbers, const std::string& key) {
  // The pointer returned points into the caller's list and is good only as long as that list
  // lives; readObject uses it within its own call.
  for (const NumberKey& number : numbers)
    if (key == number.key) return &number;
  return nullptr;
}

bool isOneOf(std::initializer_list<const char*> names, const std::string& key) {
  return std::any_of(names.begin(), names.end(), [&key](const char* name) { return key == name; });
}

/* The object of a kind such as {"time": 2, "after": 5}: its number keys read, every other
 * key one of `others` (which the kind reads itself). */
bool readObject(const JsonValue& value, const std::string& noun, std::initializer_list<NumberKey> numbers,
                std::initializer_list<const char*> others, BuiltinParameters& parameters, std::string& error) {
  if (!value.isObject()) return fail(error, noun + " is an object of its settings");
  // Going through the members of the document, not the known keys, is what catches a misspelling:
  // {"time": 2, "aftr": 5} fails on "aftr" instead of running without it.
  for (const JsonMember& item : value.members) {
    const NumberKey* number = findNumberKey(numbers, item.key);
    if (number == nullptr && !isOneOf(others, item.key))
      return fail(error, noun + " has no setting \"" + item.key + "\"");
    if (number != nullptr && !isFiniteNumber(item.value))
      return fail(error, noun + "'s \"" + item.key + "\" is a finite number");
    // A key left out keeps what the field held before the call, so a reader can set its own
    // defaults first, as readIntegrator does with its limits.
    if (number != nullptr) parameters.*number->field = item.value.number;
  }
  // Only presence is left to check, as the loop above has tested the values: {"time": 2} for a
  // step ends here with "after" missing.
  for (const NumberKey& number : numbers)
    if (number.required && !value.contains(number.key)) return fail(error, noun + " needs \"" + number.key + "\"");
  return true;
}

bool readConstant(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  // The one vector in values[0] also sets the output's width through constantPorts: [1, 2, 3]
  // makes a signal of three elements, a plain number one of one.
  parameters.values.emplace_back();
  return readVector(value, parameters.values[0]) || fail(error, "a constant is a number or a list of numbers");
}

bool readDelay(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  // These are the outputs at step 0, which startWithInitialOutput copies into the state; their
  // count is the delay's width.
  parameters.values.emplace_back();
  return readVector(value, parameters.values[0]) || fail(error, "a delay is a number or a list of numbers");
}

bool readGain(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  if (!value.isNumber()) return fail(error, "a gain is a number");
  parameters.gain = value.number;
  return true;
}

/* A text of one sign per input, each one of the two `signs`. */
bool readSigns(const JsonValue& value, const char* signs, BuiltinParameters& parameters, std::string& error) {
  // The first of the two signs tells which kind is being read, so the messages name the right one.
  const std::string noun = signs[0] == '+' ? "a sum" : "a product";
  if (!value.isText() || value.text.empty())
    return fail(error, noun + " is a text of one sign per input, such as \"" + signs + "\"");
  // The length of the text is the number of inputs, which signedPorts reads from here: "+-+" makes
  // a block of three.
  parameters.signs = value.text;
  for (char sign : parameters.signs)
    if (sign != signs[0] && sign != signs[1])
      return fail(error, noun + "'s signs are '" + signs[0] + "' and '" + signs[1] + "'");
  return true;
}

bool readSum(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  return readSigns(value, "+-", parameters, error);
}

bool readProduct(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  return readSigns(value, "*/", parameters, error);
}

bool readStep(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  using P = BuiltinParameters;
  return readObject(value, "a step", {{"time", &P::time, true}, {"before", &P::before, false}, {"after", &P::after, true}},
                    {}, parameters, error);
}

bool readRamp(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  using P = BuiltinParameters;
  return readObject(value, "a ramp", {{"slope", &P::slope, true}, {"start", &P::start, false}, {"initial", &P::initial, false}},
                    {}, parameters, error);
}

bool readSine(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  using P = BuiltinParameters;
  return readObject(value, "a sine",
                    {{"amplitude", &P::amplitude, false}, {"frequency", &P::frequency, true},
                     {"phase", &P::phase, false}, {"bias", &P::bias, false}},
                    {}, parameters, error);
}

bool readPulse(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  using P = BuiltinParameters;
  if (!readObject(value, "a pulse",
                  {{"amplitude", &P::amplitude, false}, {"period", &P::period, true},
                   {"width", &P::width, true}, {"delay", &P::delay, false}},
                  {}, parameters, error))
    return false;
  // Checked here because outputPulse takes a remainder by the period, and a remainder by 0 is NaN.
  if (!(parameters.period > 0)) return fail(error, "a pulse's \"period\" is a positive number of seconds");
  // Both ends are allowed: a width of 0 never switches the pulse on, a width equal to the period
  // keeps it on from the delay onwards.
  if (parameters.width < 0 || parameters.width > parameters.period)
    return fail(error, "a pulse's \"width\" lies between 0 and its period");
  return true;
}

/* A seed: a whole number from 0 to 2^64 - 1. */
bool readSeed(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  // The seed is read as a whole number and not as a NumberKey, because a double cannot hold every
  // whole number above 2^53: 9007199254740993 would turn into 9007199254740992.
  const JsonValue* seed = value.find("seed");
  if (seed == nullptr) return true;
  if (seed->kind != JsonKind::Unsigned) return fail(error, "a noise's \"seed\" is a whole number from 0 to 18446744073709551615");
  parameters.seed = seed->whole;
  return true;
}

bool readNoise(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  using P = BuiltinParameters;
  // readObject runs first, so readSeed looks up its key in what is known to be an object. "seed"
  // is among the other keys, else it would be refused as unknown.
  if (!readObject(value, "a noise",
                  {{"mean", &P::mean, false}, {"deviation", &P::deviation, false},
                   {"low", &P::low, false}, {"high", &P::high, false}},
                  {"seed"}, parameters, error) ||
      !readSeed(value, parameters, error))
    return false;
  // The keys present decide the kind, not their values: {"seed": 7} alone is Gaussian with the
  // defaults, and {"mean": 0, "low": -1} is refused although its mean is 0.
  bool gaussian = value.contains("mean") || value.contains("deviation");
  parameters.uniform = value.contains("low") || value.contains("high");
  if (gaussian && parameters.uniform)
    return fail(error, "a noise is Gaussian (\"mean\", \"deviation\") or uniform (\"low\", \"high\"), not both");
  if (parameters.uniform && !(value.contains("low") && value.contains("high")))
    return fail(error, "a uniform noise needs \"low\" and \"high\"");
  // Equal limits are allowed and give the same value at every step, as a deviation of 0 does for
  // Gaussian noise.
  if (parameters.uniform && parameters.low > parameters.high) return fail(error, "a noise's \"low\" is at most its \"high\"");
  if (parameters.deviation < 0) return fail(error, "a noise's \"deviation\" is 0 or more");
  return true;
}

bool readSaturation(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  std::vector<double> limits;
  if (!readFiniteList(value, limits) || limits.size() != 2)
    return fail(error, "a saturation is its limits [lower, upper], two finite numbers");
  // std::clamp, which outputSaturation uses, is undefined when the lower limit is above the upper
  // one. Equal limits are fine and pin the output.
  if (limits[0] > limits[1]) return fail(error, "a saturation's lower limit is at most its upper one");
  parameters.lower = limits[0];
  parameters.upper = limits[1];
  return true;
}

bool readIntegrator(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  using P = BuiltinParameters;
  // Set before readObject, which overwrites only the limits that the model gives. A model cannot
  // write these values itself, since readObject takes finite numbers only.
  parameters.lower = -Infinity;
  parameters.upper = Infinity;
  if (!readObject(value, "an integrator", {{"lower", &P::lower, false}, {"upper", &P::upper, false}}, {"initial"},
                  parameters, error))
    return false;
  parameters.values.emplace_back();
  const JsonValue* initial = value.find("initial");
  // Three cases: no "initial" starts one element at 0, a list starts one element per number, and a
  // number starts one element. The comma expressions assign and then yield true, so that each case
  // ends in a success flag.
  bool read = initial == nullptr ? (parameters.values[0] = {0.0}, true)
              : initial->isList() ? readFiniteList(*initial, parameters.values[0])
                                  : isFiniteNumber(*initial) && (parameters.values[0] = {initial->number}, true);
  if (!read)
    return fail(error, "an integrator's \"initial\" is a finite number or a non-empty list of them");
  if (parameters.lower > parameters.upper) return fail(error, "an integrator's \"lower\" is at most its \"upper\"");
  // outputState gives the state at step 0 before any clamping, so the start must already lie
  // within the limits. The default counts too: {"lower": 1} alone is refused, as its initial 0 is
  // below 1.
  for (double output : parameters.values[0])
    if (output < parameters.lower || output > parameters.upper)
      return fail(error, "an integrator's \"initial\" lies between its \"lower\" and \"upper\"");
  return true;
}

bool readLookup(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  if (!readObject(value, "a lookup", {}, {"x", "y"}, parameters, error)) return false;
  // A missing "x" or "y" arrives as the null value of memberOf and fails here with the same
  // message as a wrong one.
  if (!readFiniteList(memberOf(value, "x"), parameters.x) || !readFiniteList(memberOf(value, "y"), parameters.y))
    return fail(error, "a lookup's \"x\" and \"y\" are non-empty lists of finite numbers");
  if (parameters.x.size() != parameters.y.size()) return fail(error, "a lookup's \"x\" and \"y\" are as long");
  // readTable searches x by halving, which needs it sorted, and divides by the distance between
  // neighbours, which equal points would make 0. A single point passes and makes a constant table.
  for (size_t i = 1; i < parameters.x.size(); ++i)
    if (!(parameters.x[i] > parameters.x[i - 1])) return fail(error, "a lookup's \"x\" is strictly increasing");
  return true;
}

bool readTransfer(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  if (!readObject(value, "a transfer", {}, {"numerator", "denominator"}, parameters, error)) return false;
  if (!readFiniteList(memberOf(value, "numerator"), parameters.numerator) ||
      !readFiniteList(memberOf(value, "denominator"), parameters.denominator))
    return fail(error, "a transfer's \"numerator\" and \"denominator\" are non-empty lists of finite numbers");
  // outputTransfer divides by this coefficient at every step. It need not be 1.
  if (parameters.denominator[0] == 0) return fail(error, "a transfer's first denominator coefficient is not 0");
  return true;
}

bool readFromCsv(const JsonValue& value, BuiltinParameters& parameters, std::string& error) {
  if (!readObject(value, "a from_csv", {}, {"file", "column", "interpolate"}, parameters, error)) return false;
  // One loop for both texts, so each gets the same two checks and a message with its own key.
  for (const char* key : {"file", "column"}) {
    const JsonValue& field = memberOf(value, key);
    if (!field.isText() || field.text.empty()) return fail(error, std::string("a from_csv's \"") + key + "\" is a non-empty text");
    if (field.text.find('\0') != std::string::npos) /* a path would end there */
      return fail(error, std::string("a from_csv's \"") + key + "\" holds no NUL character");
  }
  // Kept as the model writes it: loadCsv joins it to the folder for opening but shows this form in
  // its messages.
  parameters.file = memberOf(value, "file").text;
  parameters.column = memberOf(value, "column").text;
  const JsonValue* interpolate = value.find("interpolate");
  if (interpolate != nullptr && interpolate->kind != JsonKind::Boolean)
    return fail(error, "a from_csv's \"interpolate\" is true or false");
  // True when left out; the null test comes first, so the value is read only when there is one.
  parameters.interpolate = interpolate == nullptr || interpolate->truth;
  return true;
}

// ---- ports

BuiltinPorts sourcePorts(const BuiltinParameters& parameters) { return {0, true, parameters.stepWidth}; }
BuiltinPorts constantPorts(const BuiltinParameters& parameters) { return {0, true, int(parameters.values[0].size())}; }
BuiltinPorts scalarSourcePorts(const BuiltinParameters&) { return {0, true, 1}; }
// A width of -1 leaves the width open: the parameters do not fix it, and the output functions of
// these blocks go by block.width.
BuiltinPorts elementwisePorts(const BuiltinParameters&) { return {1, true, -1}; }
BuiltinPorts signedPorts(const BuiltinParameters& parameters) { return {int(parameters.signs.size()), true, -1}; }
// False says that the output does not need this step's input: outputState reads the state alone,
// which is what lets such a block close a feedback loop.
BuiltinPorts statePorts(const BuiltinParameters& parameters) { return {1, false, int(parameters.values[0].size())}; }
/* a transfer whose b0 is 0 answers from its past alone */
BuiltinPorts transferPorts(const BuiltinParameters& parameters) { return {1, parameters.numerator[0] != 0, -1}; }

// ---- reading a data file

/* Rows read from a data file at a time. */
constexpr size_t CsvBlockRows = 4096;

/* Reads the rows of a CSV into the block's times and data, the times never going back. */
bool readCsvRows(BuiltinBlock& block, CsvReader& reader, const CsvColumns& columns, std::string& error) {
  CsvRows rows;
  // Reads block after block until one comes back with no rows, so the file is never held as a
  // whole besides the two columns kept.
  do {
    if (!ReadCsvRows(reader, columns, CsvBlockRows, rows, error)) return false;
    for (size_t r = 0; r < rows.count; ++r) {
      // Two values per row, in the order in which loadCsv asked for the columns, time first: row 3
      // has its time at index 6 and its value at index 7.
      double t = rows.values[2 * r], value = rows.values[2 * r + 1];
      // Compared with the last time kept, so the order is also checked across two blocks. Equal
      // times pass and make a jump: with times 0, 1, 1, 2, readTable at 1 takes the later of the
      // two rows.
      if (!block.times.empty() && t < block.times.back())
        return fail(error, "line " + std::to_string(rows.lines[r]) + ": the time goes back");
      block.times.push_back(t);
      block.data.push_back(value);
    }
  } while (rows.count > 0);
  // readTable reads the first and the last point without a test, so an empty table must not get
  // past this.
  return !block.times.empty() || fail(error, "no rows under the header");
}

ExitCode loadCsv(BuiltinBlock& block, const std::string& folder, std::string& error) {
  const std::string& file = block.parameters->file;
  CsvReader reader;
  std::vector<std::string> header;
  CsvColumns columns;
  // A file that does not open and a file with unusable contents end in different exit codes: the
  // first returns here, the second falls through to the end.
  if (!OpenCsvInput(reader, (std::filesystem::path(folder) / file).string(), true, error)) {
    error = file + ": " + error;
    return ExitBlockError; /* as a block's data file that cannot be opened */
  }
  // Each step runs only when the one before succeeded, and the first to fail leaves its message in
  // error.
  bool done = ReadCsvHeader(reader, header, error) &&
              (!header.empty() || fail(error, "empty, where a header line of column names is expected")) &&
              FindCsvColumns(header, {"time", block.parameters->column}, columns, error);
  columns.finite = true;
  done = done && readCsvRows(block, reader, columns, error);
  // Reached whether or not reading succeeded, so an opened file is closed on both paths.
  CloseCsvInput(reader);
  if (!done) error = file + ": " + error;
  return done ? ExitSuccess : ExitModelError;
}

// ---- starting

/* Most past values a transfer keeps, over all its elements. */
constexpr size_t MaxPastValues = size_t(1) << 24;

bool startWithInitialOutput(BuiltinBlock& block, std::string&) {
  // Copied, so the parameters keep the initial values while the update functions change the state.
  block.state = block.parameters->values[0];
  return true;
}

bool startTransfer(BuiltinBlock& block, std::string& error) {
  const BuiltinParameters& p = *block.parameters;
  // The past inputs and outputs one element needs: numerator [0, 0.2] and denominator [1, -0.8]
  // give 1 + 1 = 2. Neither list is empty, so the subtractions cannot wrap below 0.
  size_t perElement = p.numerator.size() - 1 + p.denominator.size() - 1;
  // Divides the limit rather than multiplying the sizes, as the product could overflow. At a width
  // of 1000 the limit of 16777216 leaves 16777 values per element; max keeps a width of 0 from
  // dividing by 0.
  if (perElement > MaxPastValues / std::max(block.width, 1))
    return fail(error, "a transfer keeps at most " + std::to_string(MaxPastValues) +
                           " past values, its width times its orders (here " + std::to_string(block.width) +
                           " x " + std::to_string(perElement) + ")");
  // All zeros: the block behaves as if its inputs and outputs had been 0 before step 0.
  block.state.assign(size_t(block.width) * perElement, 0.0);
  return true;
}

bool startNoise(BuiltinBlock& block, std::string&) {
  // Seeding at the start makes a run repeat its noise: the C++ standard fixes the sequence of
  // mt19937_64 for a given seed.
  block.generator.seed(block.parameters->seed);
  // -1 says that no step has been drawn yet, so outputNoise draws once for step 0.
  block.drawnStep = -1;
  return true;
}

// ---- steps

/* The table (x, y) at u: linear between its points when `linear`, else the value of the last
 * point at or before u; the first value before the first point, the last after the last. */
double readTable(const double* x, const double* y, size_t count, double u, bool linear) {
  // NaN would fail both comparisons below and send the search to the last point, where y[i + 1]
  // lies beyond the table.
  if (std::isnan(u)) return u;
  if (u < x[0]) return y[0];
  // With >= and not >, the point found below always has a neighbour to its right. It also settles
  // a table of one point.
  if (u >= x[count - 1]) return y[count - 1];
  size_t i = size_t(std::upper_bound(x, x + count, u) - x) - 1; /* x[i] <= u < x[i + 1] */
  // At a point its own value is returned as it stands, without rounding from the formula.
  if (!linear || u == x[i]) return y[i];
  // With x = 0, 1, 4 and y = 0, 2, 3, u = 2 finds i = 1 and gives 2 + (3 - 2) * ((2 - 1) / (4 -
  // 1)), about 2.33.
  return y[i] + (y[i + 1] - y[i]) * ((u - x[i]) / (x[i + 1] - x[i]));
}

void outputSource(BuiltinBlock& block, const double* const*, double* output, long step) {
  const BuiltinParameters& source = *block.parameters;
  // steps is one flat list with width values per step. With width 2 and 6 values, step 1 starts at
  // 2, while step 5 fails the second test (10 is not below 6) and takes the last step's place, 4.
  // The list must hold at least one step, or size - width would wrap.
  size_t width = size_t(source.stepWidth), size = source.steps.size();
  /* no division a step: a step past the last is held (step < size keeps the product in range) */
  size_t at = size_t(step) < size && size_t(step) * width < size ? size_t(step) * width : size - width;
  for (size_t i = 0; i < width; ++i) output[i] = source.steps[at + i];
}

void outputConstant(BuiltinBlock& block, const double* const*, double* output, long) {
  std::copy(block.parameters->values[0].begin(), block.parameters->values[0].end(), output);
}

void outputGain(BuiltinBlock& block, const double* const* inputs, double* output, long) {
  for (int i = 0; i < block.width; ++i) output[i] = block.parameters->gain * inputs[0][i];
}

void outputSum(BuiltinBlock& block, const double* const* inputs, double* output, long) {
  const std::string& signs = block.parameters->signs;
  for (int i = 0; i < block.width; ++i) {
    // Starting from 0 lets the first sign count like the others: "-" alone negates its input, and
    // "+-+" on 5, 2 and 1 gives 4.
    double total = 0.0;
    for (size_t p = 0; p < signs.size(); ++p) total += (signs[p] == '+' ? 1.0 : -1.0) * inputs[p][i];
    output[i] = total;
  }
}

void outputProduct(BuiltinBlock& block, const double* const* inputs, double* output, long) {
  const std::string& signs = block.parameters->signs;
  for (int i = 0; i < block.width; ++i) {
    double total = 1.0;
    for (size_t p = 0; p < signs.size(); ++p) total = signs[p] == '*' ? total * inputs[p][i] : total / inputs[p][i];
    output[i] = total;
  }
}

/* A delay's or an integrator's output is what it keeps. */
void outputState(BuiltinBlock& block, const double* const*, double* output, long) {
  // Reads no input, in keeping with statePorts; the update functions change the state afterwards
  // for the next step.
  std::copy(block.state.begin(), block.state.end(), output);
}

void outputStep(BuiltinBlock& block, const double* const*, double* output, long step) {
  const BuiltinParameters& p = *block.parameters;
  // The step happens at its time, not after it: with time 2 and a sample time of 0.5, step 4 is
  // the first to give after.
  output[0] = timeOf(block, step) >= p.time ? p.after : p.before;
}

void outputRamp(BuiltinBlock& block, const double* const*, double* output, long step) {
  const BuiltinParameters& p = *block.parameters;
  // The max holds the output at initial until start. With slope 0.5, start 1 and initial 0, t = 3
  // gives 1.
  output[0] = p.initial + p.slope * std::max(0.0, timeOf(block, step) - p.start);
}

void outputSine(BuiltinBlock& block, const double* const*, double* output, long step) {
  const BuiltinParameters& p = *block.parameters;
  // The phase is added in radians to an angle made from hertz: at frequency 0.5 and phase 0, t =
  // 0.5 is a quarter turn and the sine is 1.
  output[0] = p.bias + p.amplitude * std::sin(2.0 * std::numbers::pi * p.frequency * timeOf(block, step) + p.phase);
}

void outputPulse(BuiltinBlock& block, const double* const*, double* output, long step) {
  const BuiltinParameters& p = *block.parameters;
  double t = timeOf(block, step);
  // The delay is tested apart because fmod keeps the sign of its first argument: before the delay
  // the remainder would be negative or 0, and so below a positive width. With period 2, width 0.5
  // and no delay, t = 2.25 leaves 0.25 and is on, t = 2.5 is off.
  output[0] = t >= p.delay && std::fmod(t - p.delay, p.period) < p.width ? p.amplitude : 0.0;
}

/* The generator's next output as a double in [0, 1): its top 53 bits times 2^-53. */
double drawUnit(std::mt19937_64& generator) { return double(generator() >> 11) * 0x1p-53; }

/* One value of the noise: low + (high - low) U for a uniform one; for a Gaussian one, the
 * Box-Muller transform of two draws, mean + deviation sqrt(-2 ln(1 - U1)) cos(2 pi U2). */
double drawNoise(BuiltinBlock& block) {
  const BuiltinParameters& p = *block.parameters;
  // Takes one draw: on [-1, 1] a draw of 0.25 gives -0.5.
  if (p.uniform) return p.low + (p.high - p.low) * drawUnit(block.generator);
  // A draw can be 0 but not 1, so 1 - U1 stays above 0 and the logarithm is finite.
  double radius = std::sqrt(-2.0 * std::log(1.0 - drawUnit(block.generator)));
  // The second draw is a statement of its own after the first, so which draw sets the radius and
  // which the angle is fixed; changing that order changes the noise of every seed. Each Gaussian
  // value uses two draws.
  return p.mean + p.deviation * (radius * std::cos(2.0 * std::numbers::pi * drawUnit(block.generator)));
}

/* One value per step, whichever number of times the step's output is asked for. */
void outputNoise(BuiltinBlock& block, const double* const*, double* output, long step) {
  // Draws once for each step not yet drawn: from drawnStep 2 to step 5 it draws three times and
  // keeps the last, so a step's value does not depend on whether earlier steps were asked for.
  // Asking again for the same step draws nothing.
  for (; block.drawnStep < step; ++block.drawnStep) block.drawn = drawNoise(block);
  output[0] = block.drawn;
}

void outputFromCsv(BuiltinBlock& block, const double* const*, double* output, long step) {
  // Before the first row's time this gives the first value, and after the last row's time it holds
  // the last.
  output[0] = readTable(block.times.data(), block.data.data(), block.times.size(), timeOf(block, step),
                        block.parameters->interpolate);
}

void outputSaturation(BuiltinBlock& block, const double* const* inputs, double* output, long) {
  const BuiltinParameters& p = *block.parameters;
  // The limits are in order, as readSaturation checked. An infinite input comes out as a limit,
  // while NaN passes through, since it compares as neither below nor above.
  for (int i = 0; i < block.width; ++i) output[i] = std::clamp(inputs[0][i], p.lower, p.upper);
}

void outputLookup(BuiltinBlock& block, const double* const* inputs, double* output, long) {
  const BuiltinParameters& p = *block.parameters;
  for (int i = 0; i < block.width; ++i) output[i] = readTable(p.x.data(), p.y.data(), p.x.size(), inputs[0][i], true);
}

/* a0 y(k) = sum of b_i u(k - i) - sum over i >= 1 of a_i y(k - i), the past kept per element
 * as u(k - 1), u(k - 2), ..., then y(k - 1), y(k - 2), ... */
void outputTransfer(BuiltinBlock& block, const double* const* inputs, double* output, long) {
  const std::vector<double>& b = block.parameters->numerator;
  const std::vector<double>& a = block.parameters->denominator;
  // The length of one element's slice of the state, the same sum as startTransfer sized it by.
  // With three numerator and two denominator coefficients a slice is u(k - 1), u(k - 2), y(k - 1).
  size_t stride = b.size() - 1 + a.size() - 1;
  for (int i = 0; i < block.width; ++i) {
    const double* pastInputs = block.state.data() + size_t(i) * stride;
    const double* pastOutputs = pastInputs + b.size() - 1;
    // With b0 = 0 the input is not read at all: in a feedback loop it is not yet known at this
    // point, as transferPorts announces, and 0 times an infinity would be NaN.
    double total = b[0] != 0 ? b[0] * inputs[0][i] : 0.0;
    for (size_t k = 1; k < b.size(); ++k) total += b[k] * pastInputs[k - 1];
    // Index k - 1 holds the value of k steps ago. With numerator [0, 0.2], denominator [1, -0.8]
    // and a constant input of 1, the outputs run 0, 0.2, then 0.2 + 0.8 * 0.2 = 0.36.
    for (size_t k = 1; k < a.size(); ++k) total -= a[k] * pastOutputs[k - 1];
    output[i] = total / a[0];
  }
}

// Must come after the step's output has been taken: storing the input first would pass it straight
// through, with no delay.
void updateDelay(BuiltinBlock& block, const double* const* inputs, const double*) {
  std::copy(inputs[0], inputs[0] + block.width, block.state.begin());
}

/* Forward Euler: y(k + 1) = y(k) + Ts u(k), within the limits. */
void updateIntegrator(BuiltinBlock& block, const double* const* inputs, const double*) {
  // The state itself is clamped, not just the output, so nothing piles up beyond a limit. With
  // sample time 0.1 and upper 10, 9.9 and an input of 5 give 10.4, kept as 10; an input of -1 then
  // brings it straight down to 9.9.
  const BuiltinParameters& p = *block.parameters;
  for (int i = 0; i < block.width; ++i)
    block.state[i] = std::clamp(block.state[i] + block.sampleTime * inputs[0][i], p.lower, p.upper);
}

/* Shifts `count` past values by one and puts `newest` first. */
void pushPast(double* past, size_t count, double newest) {
  // Without this, a block with no past of this sort would write into memory that belongs to its
  // neighbour, and count - 1 would wrap.
  if (count == 0) return;
  // The two ranges overlap with the target one place to the right, so the copy runs from the end;
  // from the front it would spread the first value over all. Pushing 4 onto 3, 2, 1 leaves 4, 3,
  // 2.
  std::copy_backward(past, past + count - 1, past + count);
  past[0] = newest;
}

void updateTransfer(BuiltinBlock& block, const double* const* inputs, const double* output) {
  size_t pastInputs = block.parameters->numerator.size() - 1, pastOutputs = block.parameters->denominator.size() - 1;
  for (int i = 0; i < block.width; ++i) {
    // The same layout as in outputTransfer; the two must change together.
    double* past = block.state.data() + size_t(i) * (pastInputs + pastOutputs);
    pushPast(past, pastInputs, inputs[0][i]);
    // Stores the output computed for this step, so outputTransfer must have run with the same
    // inputs before this update.
    pushPast(past + pastInputs, pastOutputs, output[i]);
  }
}

} // namespace

// Each row gives the name, then the functions that read the parameters, tell the ports, load a
// data file, start, output and update, then two help texts. A null function marks a stage with
// nothing to do for that kind. The last row has a null name, which ends the loops below, so a new
// kind goes above it.
const BuiltinKind TabBuiltinKind[] = {
    {"source", nullptr, sourcePorts, nullptr, nullptr, outputSource, nullptr,
     "\"source\": [v0, v1, ...]",
     "v0 at step 0, v1 at step 1, ..., the last value held; each value a number or a list (a vector signal)"},
    {"constant", readConstant, constantPorts, nullptr, nullptr, outputConstant, nullptr,
     "\"constant\": v",
     "v at every step, a number or a list"},
    {"step", readStep, scalarSourcePorts, nullptr, nullptr, outputStep, nullptr,
     "\"step\": {\"time\": 2, \"before\": 0, \"after\": 5}",
     "after when t >= time, else before (0 when left out)"},
    {"ramp", readRamp, scalarSourcePorts, nullptr, nullptr, outputRamp, nullptr,
     "\"ramp\": {\"slope\": 0.5, \"start\": 1, \"initial\": 0}",
     "initial + slope max(0, t - start); start and initial 0 when left out"},
    {"sine", readSine, scalarSourcePorts, nullptr, nullptr, outputSine, nullptr,
     "\"sine\": {\"amplitude\": 1, \"frequency\": 0.5, \"phase\": 0, \"bias\": 0}",
     "bias + amplitude sin(2 pi frequency t + phase), in hertz and radians; all but frequency may be left out (amplitude 1, the others 0)"},
    {"pulse", readPulse, scalarSourcePorts, nullptr, nullptr, outputPulse, nullptr,
     "\"pulse\": {\"amplitude\": 1, \"period\": 2, \"width\": 0.5, \"delay\": 0}",
     "amplitude (1 when left out) when t >= delay and (t - delay) mod period < width, else 0; period > 0, 0 <= width <= period"},
    {"noise", readNoise, scalarSourcePorts, nullptr, startNoise, outputNoise, nullptr,
     "\"noise\": {\"seed\": 7, \"mean\": 0, \"deviation\": 1} or {\"seed\": 7, \"low\": -1, \"high\": 1}",
     "Gaussian noise (mean 0, deviation 1 when left out) or uniform noise on [low, high], one value per step, repeatable from its seed"},
    {"from_csv", readFromCsv, scalarSourcePorts, loadCsv, nullptr, outputFromCsv, nullptr,
     "\"from_csv\": {\"file\": \"flow.csv\", \"column\": \"flow\", \"interpolate\": true}",
     "the column of a CSV file at t, found by its time column: linear between rows, or the last row at or before t with interpolate false"},
    {"gain", readGain, elementwisePorts, nullptr, nullptr, outputGain, nullptr,
     "\"gain\": g",
     "g times its input"},
    {"sum", readSum, signedPorts, nullptr, nullptr, outputSum, nullptr,
     "\"sum\": \"+-+\"",
     "its inputs added or subtracted, one sign per input"},
    {"product", readProduct, signedPorts, nullptr, nullptr, outputProduct, nullptr,
     "\"product\": \"*/\"",
     "its inputs multiplied or divided, one * or / per input, from 1"},
    {"saturation", readSaturation, elementwisePorts, nullptr, nullptr, outputSaturation, nullptr,
     "\"saturation\": [lower, upper]",
     "its input clamped to [lower, upper]"},
    {"lookup", readLookup, elementwisePorts, nullptr, nullptr, outputLookup, nullptr,
     "\"lookup\": {\"x\": [0, 1, 4], \"y\": [0, 2, 3]}",
     "the table at its input: linear between points, the end values beyond; x strictly increasing"},
    {"delay", readDelay, statePorts, nullptr, startWithInitialOutput, outputState, updateDelay,
     "\"delay\": v0",
     "its input of the step before, v0 (a number or a list) at step 0; closes a feedback loop"},
    {"integrator", readIntegrator, statePorts, nullptr, startWithInitialOutput, outputState, updateIntegrator,
     "\"integrator\": {\"initial\": 0, \"lower\": -10, \"upper\": 10}",
     "forward Euler, y(k+1) = clamp(y(k) + sample time u(k), lower, upper); initial 0 and no limits when left out; closes a loop"},
    {"transfer", readTransfer, transferPorts, nullptr, startTransfer, outputTransfer, updateTransfer,
     "\"transfer\": {\"numerator\": [0, 0.2], \"denominator\": [1, -0.8]}",
     "a discrete transfer function in z^-1 from zero state; closes a loop when numerator[0] is 0"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The pointer leads into the static table and stays good for the whole run; an unknown name gives
// null.
const BuiltinKind* FindBuiltinKind(const std::string& name) {
  for (const BuiltinKind* kind = TabBuiltinKind; kind->name != nullptr; ++kind)
    if (name == kind->name) return kind;
  return nullptr;
}

// Joins the names as "a, b or c". Looking at kind[1] is within bounds even for the last kind,
// because the closing row follows it, and that row's null name is what picks " or ".
std::string ListBuiltinKinds() {
  std::string list;
  for (const BuiltinKind* kind = TabBuiltinKind; kind->name != nullptr; ++kind)
    list += std::string(list.empty() ? "" : kind[1].name == nullptr ? " or " : ", ") + kind->name;
  return list;
}

std::vector<std::string> ListBuiltinDataFiles(const BuiltinParameters& parameters) {
  // Among the readers here only readFromCsv sets the file, so other kinds list none. The name is
  // given as the model writes it, not joined to the model's folder.
  if (parameters.file.empty()) return {};
  return {parameters.file};
}
