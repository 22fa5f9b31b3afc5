/* trapeze host: the names nearest a word that names nothing. */
#include "NearestNames.h"

#include <algorithm>
#include <cctype>

namespace {

char folded(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

/* Edits from a to b, letter case aside: insertions, deletions, substitutions, and swaps of
 * two neighbouring letters (the optimal string alignment distance). */
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

} // namespace

std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& names) {
  /* a third of the word's letters may be wrong, at least one and at most three */
  const size_t allowed = std::clamp<size_t>(word.size() / 3, 1, 3);
  std::vector<std::pair<size_t, std::string>> near;
  for (const std::string& name : names) {
    size_t distance = editDistance(word, name);
    if (distance <= allowed) near.emplace_back(distance, name);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> nearest;
  for (const auto& [distance, name] : near)
    if (nearest.size() < 3 && distance == near.front().first &&
        std::find(nearest.begin(), nearest.end(), name) == nearest.end())
      nearest.push_back(name);
  return nearest;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& names) {
  std::vector<std::string> nearest = NearestNames(word, names);
  if (nearest.empty()) return "";
  std::string text = "; did you mean ";
  for (size_t i = 0; i < nearest.size(); ++i)
    text += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + nearest[i];
  return text + "?";
}
