/*
 * Finds the candidate nearest a misspelt word by a case-blind edit distance, where swapping
 * neighbouring letters counts as one edit. closestMatch scores every candidate through
 * editDistance, and didYouMean turns the result into a hint.
 */
#include "tools/render/suggestions.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

bool sameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Insertions, deletions, substitutions and swaps of neighbours, one each.
size_t editDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = sameLetter(a[i - 1], b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap costs one edit, so "paer" to "pear" scores 1, not 2.
      if (i > 1 && j > 1 && sameLetter(a[i - 1], b[j - 2]) && sameLetter(a[i - 2], b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> closestMatch(const std::string& word,
                                        const std::vector<std::string>& candidates) {
  // For example, a 7-letter word allows 2 edits, and any word under 6 letters allows 1.
  const size_t allowed = std::max<size_t>(1, word.size() / 3);
  std::optional<std::string> best;
  // Starting one past the limit rejects farther candidates, and the strict comparison keeps the
  // first of several equally close ones.
  size_t bestDistance = allowed + 1;
  for (const std::string& candidate : candidates) {
    const size_t distance = editDistance(word, candidate);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  const auto match = closestMatch(word, candidates);
  // An empty result lets callers append this unconditionally.
  return match ? " (did you mean '" + *match + "'?)" : "";
}
