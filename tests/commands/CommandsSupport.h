/* Trapeze tests: calling a command through the host and reading what it left. */
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

inline const char* const TwoTerms = "2\nlow 0 0 1 2\nhigh 1 2 3 3\n";

/* A JSON array of the argument texts, each a JSON string. */
inline std::string jsonStrings(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (const std::string& text : texts) {
    if (json.size() > 1) json += ",";
    json += "\"";
    for (char c : text) json += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    json += "\"";
  }
  return json + "]";
}

inline HostResult call(const std::string& command, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& options = {}) {
  std::vector<std::string> words = options;
  words.insert(words.end(), {"call", command, jsonStrings(arguments)});
  return RunHost(words);
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/* The command raised exactly `message` and left nothing drawn and no file open. */
inline void expectRaised(const HostResult& result, const std::string& message) {
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, message);
  EXPECT_EQ(result.out.find("figure"), std::string::npos) << result.out;
}

