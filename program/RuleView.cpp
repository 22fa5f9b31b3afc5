/* trapeze host: the rule view of an explanation, drawn by gnuplot: one row per rule, one
 * column per input with the premise's term and its grade, an output column with the clipped
 * conclusion, and a last row with the aggregate and the crisp output marked. */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Explanation.h"
#include "Plot.h"

namespace {

constexpr int LargestRuleView = 64; /* rules a picture holds legibly */
constexpr int CellWidth = 210, CellHeight = 70, Margin = 50;

struct Cell {
  int row, column; /* from the top left, in cells */
  int rows, columns;
};

/* A number for a label: four significant digits read better than all seventeen. */
std::string labelNumber(double value) { return RoundedNumber(value, 4); }

/* Places the next plot on its cell of the screen, a gap between columns so that the tick
 * labels at the ends of two neighbouring axes stay apart. */
std::string placeCell(const Cell& cell) {
  double width = 0.9 / cell.columns, height = 0.9 / cell.rows, gap = 0.12 * width;
  return "set origin " + ExactNumber(0.08 + width * cell.column + gap / 2) + "," + ExactNumber(0.95 - height * (cell.row + 1)) +
         "\nset size " + ExactNumber(width - gap) + "," + ExactNumber(height) + "\n";
}

/* A datablock of points, one "x y" per line. */
std::string dataBlock(const std::string& name, const std::vector<std::pair<double, double>>& points) {
  std::string text = name + " << EOD\n";
  for (auto [x, y] : points) text += ExactNumber(x) + " " + ExactNumber(y) + "\n";
  return text + "EOD\n";
}

/* The trapezoid's outline and its shape cut at `level` (kept within 0..1). */
void shapeBlocks(const std::string& name, const LinguisticTerm& term, double level, double low, double high,
                 std::string& text) {
  level = std::clamp(std::isnan(level) ? 0.0 : level, 0.0, 1.0);
  double left, right;
  AlphaCut(term, level, &left, &right);
  /* a shoulder out to infinity ends at the frame's edge */
  auto x = [&](double corner) { return std::clamp(corner, std::min(low, high), std::max(low, high)); };
  text += dataBlock(name + "o", {{x(term.a), 0}, {x(term.b), 1}, {x(term.c), 1}, {x(term.d), 0}});
  text += dataBlock(name + "f", {{x(term.a), 0}, {x(left), level}, {x(right), level}, {x(term.d), 0}});
}

std::string plotShapes(const std::vector<std::string>& names) {
  std::string text = "plot ";
  for (size_t k = 0; k < names.size(); ++k)
    text += std::string(k ? ", " : "") + names[k] + "f with filledcurves closed fs transparent solid 0.5 lc rgb '#4a90d9', " +
            names[k] + "o with lines lc rgb '#1f4e79'";
  return text + "\n";
}

std::string cellFrame(const Cell& cell, double low, double high, const std::string& label, const std::string& title) {
  double spread = high > low ? 0.0 : 0.5; /* a span of one point still gets an axis */
  std::string text = placeCell(cell) + "set xrange [" + ExactNumber(low - spread) + ":" + ExactNumber(high + spread) + "]\n" +
                     "set label 1 " + QuoteForGnuplot(label) + " at graph 0.03, graph 0.8 front\n" +
                     "set title " + QuoteForGnuplot(title) + "\n";
  bool bottom = cell.row == cell.rows - 1 || (cell.row == cell.rows - 2 && cell.column < cell.columns - 1);
  return text + (bottom ? "set xtics nomirror\n" : "unset xtics\n");
}

std::string marker(double x) {
  return "set arrow 1 from " + ExactNumber(x) + ", graph 0 to " + ExactNumber(x) + ", graph 1 nohead lw 2 lc rgb '#c0392b' front\n";
}

std::string premiseCell(const ModelController& block, const Explanation& explanation, int i, int j, const Cell& cell) {
  const ExplainedRule& rule = explanation.rules[size_t(i)];
  const ExplainedInput& input = explanation.inputs[size_t(j)];
  double low, high;
  FindInputSpan(block.controller, j, &low, &high);
  low = std::min(low, input.value);
  high = std::max(high, input.value);
  std::string title = i == 0 ? input.name : "";
  if (rule.terms[size_t(j)] < 0) return cellFrame(cell, low, high, "*", title) + "unset arrow 1\nplot NaN\n";
  std::string name = "$p" + std::to_string(i) + "_" + std::to_string(j);
  std::string text;
  shapeBlocks(name, block.controller.partitions[j].terms[rule.terms[size_t(j)]], rule.grades[size_t(j)], low, high, text);
  std::string label = input.terms[size_t(rule.terms[size_t(j)])] + " " + labelNumber(rule.grades[size_t(j)]);
  return text + cellFrame(cell, low, high, label, title) + marker(input.value) + plotShapes({name});
}

/* A Mamdani rule's conclusion cut at its weighted grade; the last row, every symbol cut at its
 * aggregate and the output marked. */
std::string mamdaniCell(const ModelController& block, const Explanation& explanation, int i, const Cell& cell) {
  const Defuzzifier& shapes = block.controller.defuzzifier;
  bool aggregate = i == int(explanation.rules.size());
  std::vector<std::string> names;
  std::string text;
  for (int c = 0; c < int(explanation.symbols.size()); ++c) {
    if (!aggregate && c != explanation.rules[size_t(i)].symbol) continue;
    names.push_back("$c" + std::to_string(i) + "_" + std::to_string(c));
    shapeBlocks(names.back(), shapes.terms[c], aggregate ? explanation.aggregates[size_t(c)] : explanation.rules[size_t(i)].weighted,
                shapes.minAbscissa, shapes.maxAbscissa, text);
  }
  std::string label = aggregate ? "output " + (explanation.computed ? labelNumber(explanation.output) : std::string("none"))
                                : explanation.symbols[size_t(explanation.rules[size_t(i)].symbol)] + " " +
                                      labelNumber(explanation.rules[size_t(i)].weighted);
  text += cellFrame(cell, shapes.minAbscissa, shapes.maxAbscissa, label, i == 0 ? explanation.block : "");
  text += aggregate && explanation.computed ? marker(explanation.output) : "unset arrow 1\n";
  return text + plotShapes(names);
}

/* A Sugeno rule's number raised to its normalised weight; the last row, all of them and the
 * output marked. */
std::string sugenoCell(const Explanation& explanation, int i, const Cell& cell) {
  bool aggregate = i == int(explanation.rules.size());
  double low = explanation.rules[0].conclusion, high = low;
  std::vector<std::pair<double, double>> bars;
  for (size_t k = 0; k < explanation.rules.size(); ++k) {
    const ExplainedRule& rule = explanation.rules[k];
    low = std::min(low, rule.conclusion);
    high = std::max(high, rule.conclusion);
    if (aggregate || int(k) == i) bars.push_back({rule.conclusion, std::isnan(rule.normalised) ? 0.0 : rule.normalised});
  }
  std::string name = "$s" + std::to_string(i);
  std::string label = aggregate ? "output " + (explanation.computed ? labelNumber(explanation.output) : std::string("none"))
                                : labelNumber(explanation.rules[size_t(i)].conclusion) + " " + labelNumber(bars[0].second);
  std::string text = dataBlock(name, bars) + cellFrame(cell, low, high, label, i == 0 ? explanation.block : "");
  text += aggregate && explanation.computed ? marker(explanation.output) : "unset arrow 1\n";
  return text + "plot " + name + " with impulses lw 4 lc rgb '#1f4e79'\n";
}

std::string ruleViewScript(const ModelController& block, const Explanation& explanation, const std::string& path) {
  int rules = int(explanation.rules.size()), columns = int(explanation.inputs.size()) + 1;
  int rows = rules + 1;
  std::string text = PictureTerminal(path, Margin * 2 + CellWidth * columns, Margin * 2 + CellHeight * rows) +
                     "set multiplot\nset key off\nset yrange [0:1.1]\nunset ytics\nset lmargin 1\nset rmargin 1\n"
                     "set tmargin 1\nset bmargin 1\nset datafile missing 'nan'\n";
  for (int i = 0; i <= rules; ++i) {
    for (int j = 0; i < rules && j < columns - 1; ++j) {
      text += "set ylabel " + QuoteForGnuplot(j == 0 ? "rule " + std::to_string(i + 1) : "") + "\n";
      text += premiseCell(block, explanation, i, j, Cell{i, j, rows, columns});
    }
    text += "set ylabel " + QuoteForGnuplot(i == rules ? "all rules" : "") + "\n";
    Cell cell{i, columns - 1, rows, columns};
    text += explanation.kind == MamdaniController ? mamdaniCell(block, explanation, i, cell) : sugenoCell(explanation, i, cell);
  }
  return text + "unset multiplot\n";
}

} // namespace

bool DrawRuleView(const ModelController& block, const Explanation& explanation, const std::string& path, std::string& error) {
  if (explanation.rules.empty() || explanation.rules.size() > size_t(LargestRuleView)) {
    error = explanation.block + ": the rule view draws 1 to " + std::to_string(LargestRuleView) + " rules, the block has " +
            std::to_string(explanation.rules.size());
    return false;
  }
  std::string folder;
  if (!MakePictureFolder(folder, error)) return false;
  bool drawn = DrawPicture(folder, ruleViewScript(block, explanation, path), path, error);
  RemovePictureFolder(folder);
  return drawn;
}
