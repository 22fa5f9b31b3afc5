// The host's number writer against std::to_chars, byte for byte: the edge values of both
// layouts and of the double format, then millions of random doubles over every exponent, of
// the size of a run's values, and of a run's times.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ShortestNumber.h"

namespace {

/* Compares every value, reporting the first few that differ and how many did. The writer has
 * exactly ShortestNumberRoom bytes of the heap, so that a sanitized build sees a write past them. */
template <class Values>
void expectSameAsToChars(const Values& values) {
  std::vector<char> expected(ShortestNumberRoom), written(ShortestNumberRoom);
  std::string report;
  long differing = 0;
  for (double value : values) {
    char* expectedEnd = std::to_chars(expected.data(), expected.data() + expected.size(), value).ptr;
    char* writtenEnd = WriteShortest(written.data(), value);
    size_t length = size_t(expectedEnd - expected.data());
    if (size_t(writtenEnd - written.data()) == length && std::memcmp(expected.data(), written.data(), length) == 0) continue;
    if (++differing > 10) continue;
    char bits[40];
    std::snprintf(bits, sizeof bits, "%a", value);
    report += std::string(bits) + ": to_chars \"" + std::string(expected.data(), expectedEnd) + "\", written \"" +
              std::string(written.data(), writtenEnd) + "\"\n";
  }
  EXPECT_EQ(differing, 0) << report;
}

/* `value`, its neighbours on both sides, and the negatives of all three. */
void addWithNeighbours(std::vector<double>& values, double value) {
  for (double v : {value, std::nextafter(value, 0.0), std::nextafter(value, INFINITY)}) {
    values.push_back(v);
    values.push_back(-v);
  }
}

TEST(ShortestNumber, WritesTheEdgeValuesAsToCharsDoes) {
  std::vector<double> values = {0.0, -0.0, INFINITY, -INFINITY, std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::signaling_NaN()};
  for (double v : {std::numeric_limits<double>::denorm_min(), 2 * std::numeric_limits<double>::denorm_min(),
                   std::nextafter(DBL_MIN, 0.0) /* the largest subnormal */, 1e-310, DBL_MIN, DBL_MAX, 1.0, 0.5})
    addWithNeighbours(values, v);
  for (int power = -30; power <= 30; ++power) addWithNeighbours(values, std::pow(10.0, power));
  for (int power = -323; power <= 308; power += 7) addWithNeighbours(values, std::pow(10.0, power)); /* 3-digit exponents */
  for (int power = 50; power <= 70; ++power) addWithNeighbours(values, std::ldexp(1.0, power));
  /* integers past 2^53 that fixed writes exactly, and the fixed and scientific lengths of a tie */
  for (double v : {1e15, 1e16, 123456789012345680000.0, 9007199254740993.0, 1e21, 1e22, 1e23, 0.001, 1e-05, 0.0001,
                   10000.0, 1e+05, 123e-6, 1.5e-5, 1234e17, 12345e17, 0.3, 0.1 + 0.2, 5e-324})
    addWithNeighbours(values, v);
  /* 1 to 17 digits, the point before, among and after them */
  for (double digits = 1, next = 2; digits < 1e17; digits = digits * 10 + next, next = std::fmod(next + 1, 10))
    for (int power = -25; power <= 25; ++power) addWithNeighbours(values, digits * std::pow(10.0, power));
  expectSameAsToChars(values);
}

TEST(ShortestNumber, WritesRandomBitPatternsOfEveryExponentAsToCharsDoes) {
  std::mt19937_64 random(20);
  std::vector<double> values(2000000);
  for (double& value : values) value = std::bit_cast<double>(uint64_t(random()));
  expectSameAsToChars(values);
}

TEST(ShortestNumber, WritesRunValuesAndTimesAsToCharsDoes) {
  std::mt19937_64 random(20);
  std::uniform_real_distribution<double> around(-1e6, 1e6);
  std::vector<double> values(1000000);
  for (double& value : values) value = around(random);
  for (double step : {0.01, 0.001, 0.1, 1e-4, 0.05})
    for (long k = 0; k < 200000; ++k) values.push_back(double(k) * step);
  expectSameAsToChars(values);
}

}  // namespace
