/* trapeze host: numbers written exactly as std::to_chars writes them (shortest round trip, plain
 * format), the text of a run's rows. It exists for speed: libstdc++'s to_chars costs 55 to 95 ns
 * a double, most of a simple model's step; this writer about 30. */
#pragma once
#include <cstddef>
#include <string>

/* Bytes a number may use at `at`: its text, of at most 24 characters, then scratch. */
constexpr size_t ShortestNumberRoom = 32;

/* Writes at `at` the characters std::to_chars(at, at + ShortestNumberRoom, value) writes, for
 * every double, infinities and NaNs included, and returns the end of the text. */
char* WriteShortest(char* at, double value);

/* A number as a text of its own, written so that it reads back exactly: WriteShortest's. */
std::string ExactNumber(double value);

/* A number to `digits` significant digits, as printf's %g writes it: for text a person reads
 * (a table, a tick label), not for numbers that must read back exactly. */
std::string RoundedNumber(double value, int digits);
