/* trapeze host: numbers written as std::to_chars writes them. The shortest digits come from
 * Dragonbox (fmt's, used header-only); they are then laid out as to_chars' plain format does:
 * fixed ("%f"-like) or scientific (d.ddde+XX), whichever is shorter, fixed on a tie. Where
 * to_chars writes something other than those digits (infinities, NaNs, zeros, and integers of
 * 2^53 and more in fixed form, which it writes exactly), to_chars itself writes them. */
#include "ShortestNumber.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

namespace {

constexpr uint64_t TabPowerOfTen[20] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
                                        10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
                                        1000000000000000, 10000000000000000, 100000000000000000, 1000000000000000000,
                                        10000000000000000000u};

/* The number of decimal digits of `n`, 1 for 0. */
int countDigits(uint64_t n) {
  int guess = int(std::bit_width(n | 1)) * 1233 >> 12; /* 1233 / 4096 is just above log10(2) */
  return guess + (n >= TabPowerOfTen[guess]);
}

/* The eight digits of `n` < 10^8, leading zeros included, as the characters of a word in memory
 * order (the first digit in the lowest byte): halves, quarters and digits split in all lanes
 * at once, each division by 100 or 10 a multiplication that is exact for these lanes. */
uint64_t spellEightDigits(uint32_t n) {
  uint64_t halves = n / 10000 | uint64_t(n % 10000) << 32;
  uint64_t hundreds = (halves * 10486 >> 20) & 0x0000007F0000007F;
  uint64_t quarters = hundreds | (halves - hundreds * 100) << 16;
  uint64_t tens = (quarters * 103 >> 10) & 0x000F000F000F000F;
  uint64_t digits = tens | (quarters - tens * 10) << 8;
  return digits + 0x3030303030303030;
}

/* A significand's digits as characters in memory order: an optional first one, then up to 16
 * in two words, the first eight in `first`. */
struct SpelledDigits {
  char lead;       /* the first of 17 digits, 0 for fewer digits */
  uint64_t first;  /* the next (or first) eight characters */
  uint64_t second; /* the eight after them */
  int count;       /* the characters of the two words */
};

/* The `count` digits of `n` < 10^17. */
SpelledDigits spellDigits(uint64_t n, int count) {
  if (count <= 8) return {0, spellEightDigits(uint32_t(n)) >> 8 * (8 - count), 0, count};
  uint64_t high = n / 100000000, second = spellEightDigits(uint32_t(n % 100000000));
  if (count == 17) return {char('0' + high / 100000000), spellEightDigits(uint32_t(high % 100000000)), second, 16};
  int dropped = 8 * (16 - count); /* the leading zeros' bits, 0 to 56 */
  uint64_t first = spellEightDigits(uint32_t(high));
  return {0, first >> dropped | (second << (63 - dropped)) << 1, second >> dropped, count};
}

void storeWord(char* at, uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(at, &word, 8);
}

/* `word` with a point before its character `point` (0 to 7), its last character pushed out. */
uint64_t insertPoint(uint64_t word, int point) {
  uint64_t before = (uint64_t(1) << 8 * point) - 1;
  return (word & before) | uint64_t('.') << 8 * point | (word & ~before) << 8;
}

/* Writes the digits, a point after the first `point` of them when `point` is less than their
 * count, and returns their end. Seventeen bytes are stored whatever the count. */
char* writeDigits(char* at, SpelledDigits digits, int point) {
  if (digits.lead != 0) {
    *at++ = digits.lead;
    --point;
  }
  char last = char(digits.second >> 56); /* pushed out of the second word by a point */
  bool pointed = point < digits.count;
  if (pointed && point < 8) {
    digits.second = digits.second << 8 | digits.first >> 56;
    digits.first = insertPoint(digits.first, point);
  } else if (pointed) {
    digits.second = insertPoint(digits.second, point - 8);
  }
  storeWord(at, digits.first);
  storeWord(at + 8, digits.second);
  at[16] = last;
  return at + digits.count + pointed;
}

/* The lengths of both layouts of `count` digits times 10^exponent, sign left out. */
int fixedLength(int count, int exponent) {
  if (exponent >= 0) return count + exponent; /* digits, then zeros */
  if (count + exponent > 0) return count + 1; /* a point among the digits */
  return 2 - exponent;                        /* "0.", zeros, then the digits */
}

int scientificLength(int count, int exponent) {
  int power = exponent + count - 1;
  int powerDigits = power >= 100 || power <= -100 ? 3 : 2;
  return count + (count > 1) + 2 + powerDigits; /* d[.ddd], e, its sign, its digits */
}

/* The layouts store whole words and zeros by fixed lengths; the bytes past the end are scratch. */
char* writeFixed(char* at, const SpelledDigits& digits, int count, int exponent) {
  if (exponent >= 0) {
    at = writeDigits(at, digits, count);
    std::memset(at, '0', 8); /* a fixed layout has at most five zeros after the digits */
    return at + exponent;
  }
  if (count + exponent > 0) return writeDigits(at, digits, count + exponent);
  std::memcpy(at, "0.000", 5); /* and at most three zeros after the point */
  return writeDigits(at + 2 - count - exponent, digits, count);
}

char* writeScientific(char* at, const SpelledDigits& digits, int count, int exponent) {
  at = writeDigits(at, digits, 1);
  int power = exponent + count - 1;
  *at++ = 'e';
  *at++ = power < 0 ? '-' : '+';
  uint32_t magnitude = uint32_t(power < 0 ? -power : power);
  if (magnitude >= 100) {
    *at++ = char('0' + magnitude / 100);
    magnitude %= 100;
  }
  at[0] = char('0' + magnitude / 10);
  at[1] = char('0' + magnitude % 10);
  return at + 2;
}

}  // namespace

char* WriteShortest(char* at, double value) {
  /* to_chars' own text: no digits to lay out, or an integer it writes exactly */
  if (!std::isfinite(value) || value == 0.0) return std::to_chars(at, at + ShortestNumberRoom, value).ptr;
  auto decimal = fmt::detail::dragonbox::to_decimal(value);
  int count = countDigits(decimal.significand);
  bool fixed = fixedLength(count, decimal.exponent) <= scientificLength(count, decimal.exponent);
  if (fixed && decimal.exponent > 0 && std::fabs(value) >= 0x1p53)
    return std::to_chars(at, at + ShortestNumberRoom, value).ptr;
  SpelledDigits digits = spellDigits(decimal.significand, count);
  if (std::signbit(value)) *at++ = '-';
  return fixed ? writeFixed(at, digits, count, decimal.exponent) : writeScientific(at, digits, count, decimal.exponent);
}

std::string ExactNumber(double value) {
  char text[ShortestNumberRoom];
  return std::string(text, WriteShortest(text, value));
}

std::string RoundedNumber(double value, int digits) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}
