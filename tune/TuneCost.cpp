/* trapeze tune: what a tuning lowers. */
#include "TuneCost.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "NearestNames.h"

namespace {

struct NamedKind {
  const char* name;
  CostKind kind;
};

// The names are matched exactly, in lower case; a new kind needs an entry here and a case in
// measureTerm.
constexpr NamedKind TabCostKind[] = {
    {"iae", CostKind::Iae}, {"ise", CostKind::Ise}, {"itae", CostKind::Itae}, {"tv", CostKind::TotalVariation}};

/* A signal's name at `at`, quoted or up to the next '-'; false when a quote is not closed. */
bool readSignal(const std::string& text, size_t& at, std::string& name) {
  // On success `at` is left after the closing quote or on the '-', so the caller can tell whether
  // a second signal follows. An empty name counts as a failure, which refuses "iae:" and "iae:a-".
  if (at < text.size() && text[at] == '"') {
    size_t close = text.find('"', at + 1);
    if (close == std::string::npos) return false;
    name = text.substr(at + 1, close - at - 1);
    at = close + 1;
  } else {
    size_t end = text.find('-', at);
    name = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end;
  }
  return !name.empty();
}

// Returns columns.size() when the name is absent, an index outside the row. Callers have to rule
// that out, which is the job of CheckCostSignals for the signals of a term.
size_t columnOf(const std::vector<std::string>& columns, const std::string& name) {
  return size_t(std::find(columns.begin(), columns.end(), name) - columns.begin());
}

double measureTerm(const CostTerm& term, const RecordedTable& table, double sampleTime) {
  // The table is one flat list, row after row, so a value lies at row * width + column. A table
  // without columns counts as having no rows, which avoids dividing by zero.
  const size_t width = table.columns.size(), rows = width == 0 ? 0 : table.values.size() / width;
  const size_t signal = columnOf(table.columns, term.signal), time = columnOf(table.columns, "time");
  // width is no valid column, so it stands for "nothing to subtract" and valueAt then returns the
  // signal alone.
  const size_t minus = term.minus.empty() ? width : columnOf(table.columns, term.minus);
  auto valueAt = [&](size_t row) {
    double value = table.values[row * width + signal];
    return minus == width ? value : value - table.values[row * width + minus];
  };
  double sum = 0;
  for (size_t row = 0; row < rows; ++row) {
    double e = valueAt(row);
    switch (term.kind) {
    case CostKind::Iae: sum += std::fabs(e) * sampleTime; break;
    case CostKind::Ise: sum += e * e * sampleTime; break;
    case CostKind::Itae: sum += table.values[row * width + time] * std::fabs(e) * sampleTime; break;
    // The first row has no predecessor and adds nothing. Values 1, 3, 2 give 2 + 1 = 3, without
    // the sample time.
    case CostKind::TotalVariation: sum += row == 0 ? 0 : std::fabs(e - valueAt(row - 1)); break;
    }
  }
  return term.weight * sum;
}

} // namespace

bool ReadCostTerm(const std::string& text, CostTerm& term, std::string& error) {
  term.text = text;
  size_t at = 0;
  // A '*' counts as the end of a weight only before the first colon, so one inside a signal's name
  // is left alone. In "0.5*iae:y" the weight is 0.5 and the kind is read from after the star;
  // without a star the weight keeps its default of 1.
  if (size_t star = text.find('*'); star != std::string::npos && star < text.find(':')) {
    auto [end, status] = std::from_chars(text.data(), text.data() + star, term.weight);
    // from_chars reads "inf" and "nan" too, so finiteness is tested separately. A negative weight
    // would reward a larger error, and zero is allowed.
    if (status != std::errc() || end != text.data() + star || !std::isfinite(term.weight) || term.weight < 0)
      return error = "--cost " + text + ": the weight before '*' is a finite number, 0 or more", false;
    at = star + 1;
  }
  size_t colon = text.find(':', at);
  const std::string kind = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
  const NamedKind* found = std::find_if(std::begin(TabCostKind), std::end(TabCostKind), [&](const NamedKind& k) { return kind == k.name; });
  if (colon == std::string::npos || found == std::end(TabCostKind))
    return error = "--cost " + text + ": takes [WEIGHT*]KIND:SIGNAL[-SIGNAL], KIND iae, ise, itae or tv", false;
  term.kind = found->kind;
  at = colon + 1;
  bool read = readSignal(text, at, term.signal);
  if (read && at < text.size()) {
    ++at; /* the '-' */
    read = readSignal(text, at, term.minus) && at == text.size();
  }
  if (!read) return error = "--cost " + text + ": a signal is a recorded column, in double quotes when it holds '-', '.' or ':'", false;
  return true;
}

bool CheckCostSignals(const std::vector<CostTerm>& terms, const std::vector<std::string>& columns, std::string& error) {
  // The first two columns are not offered as signals, and a table of two or fewer gives an empty
  // list instead of an iterator past the end.
  std::vector<std::string> signals(columns.size() > 2 ? columns.begin() + 2 : columns.end(), columns.end());
  for (const CostTerm& term : terms)
    for (const std::string* name : {&term.signal, &term.minus})
      if (!name->empty() && std::find(signals.begin(), signals.end(), *name) == signals.end()) {
        // Close names are suggested when there are some; otherwise the message lists what the
        // model records.
        std::string list;
        for (const std::string& signal : signals) list += (list.empty() ? "" : ", ") + signal;
        return error = "--cost " + term.text + ": no recorded signal " + *name +
                       (DidYouMean(*name, signals).empty() ? "; the model records " + list : DidYouMean(*name, signals)),
               false;
      }
  return true;
}

double MeasureCost(const std::vector<CostTerm>& terms, const RecordedTable& table, double sampleTime) {
  double cost = 0;
  for (const CostTerm& term : terms) cost += measureTerm(term, table, sampleTime);
  // An infinite sum, whether from a signal or from overflow, becomes NaN as well, so callers have
  // one value to test for a run without a usable cost.
  return std::isfinite(cost) ? cost : std::nan("");
}
