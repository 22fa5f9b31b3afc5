/* trapeze host: the names nearest a word that names nothing, for "did you mean" in the
 * messages about an unknown command, deliverable or block. */
#pragma once
#include <string>
#include <vector>

/* The names of `names` nearest `word`: those that differ from it only in letter case, else
 * those within a few edits (insertions, deletions, substitutions, swaps of neighbours;
 * letter case aside), those of the fewest edits and at most three; none when nothing is
 * near. */
std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& names);

/* "; did you mean A?", "; did you mean A or B?", ... for the nearest names; empty for none. */
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names);
