// "Did you mean ...": the candidate closest to a misspelt word.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The candidate at the smallest edit distance from `word` (letter case
// ignored), if that distance is small for the word's length: at most one
// edit for short words, a third of the letters for longer ones.
std::optional<std::string> closestMatch(const std::string& word,
                                        const std::vector<std::string>& candidates);

// " (did you mean 'X'?)" or nothing.
std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates);
