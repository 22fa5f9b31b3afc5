// What the tests of the views share: small controller models, the files they read, and runs
// of the same blocks on given input points for what the block itself computes.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/* The rows of a CSV of no quoted field, an empty last field kept. */
inline std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    rows.emplace_back();
    for (size_t start = 0;; ) {
      size_t comma = line.find(',', start);
      rows.back().push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return rows;
}

/* A JSON list of numbers. */
inline std::string JsonList(const std::vector<std::string>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + values[i];
  return text + "]";
}

/* A model of one controller block "c" fed by sources named after `inputs`, each source giving
 * the values of its column of `points`, one point a step; the block recorded. */
inline std::string PointsModel(const std::string& sfunction, const std::string& parameters,
                               const std::vector<std::string>& inputs, const std::vector<std::vector<std::string>>& points) {
  std::string blocks, lines;
  for (size_t j = 0; j < inputs.size(); ++j) {
    std::vector<std::string> column;
    for (const auto& point : points) column.push_back(point[j]);
    blocks += R"({"name": ")" + inputs[j] + R"(", "source": )" + JsonList(column) + "}, ";
    lines += std::string(j ? ", " : "") + R"([")" + inputs[j] + R"(", "c:)" + std::to_string(j + 1) + R"("])";
  }
  return R"({"steps": )" + std::to_string(points.size()) + R"(, "blocks": [)" + blocks + R"({"name": "c", "sfunction": ")" +
         sfunction + R"(", "parameters": )" + parameters + "}], \"lines\": [" + lines + R"(], "record": ["c"]})";
}

/* The block's output at each point, as `run` writes it. */
inline std::vector<std::string> RunAtPoints(const TempDir& dir, const std::string& sfunction, const std::string& parameters,
                                            const std::vector<std::string>& inputs,
                                            const std::vector<std::vector<std::string>>& points) {
  std::string model = dir.write("points.json", PointsModel(sfunction, parameters, inputs, points));
  HostResult run = RunHost({"run", model});
  std::vector<std::string> outputs(points.size(), "(no run: " + run.err + ")");
  std::vector<std::vector<std::string>> rows = CsvRows(run.out);
  for (size_t r = 1; r < rows.size() && r <= points.size(); ++r) outputs[r - 1] = rows[r].back();
  return outputs;
}

/* A Sugeno controller of inputs x and y with no rule firing for x strictly between 2 and 3. */
inline void WriteGappedController(const TempDir& dir) {
  dir.write("x.txt", "2\nlow 0 0 1 2\nhigh 3 4 5 5\n");
  dir.write("y.txt", "2\nsmall 0 0 0 10\nlarge 0 10 10 10\n");
  dir.write("gapped.txt", "2\nlow small 1\nlow large 2\nhigh * 4\n");
}
