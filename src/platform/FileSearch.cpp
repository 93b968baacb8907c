/*
 * Finds folder entries without regard to ASCII case, by one name or by a wildcard pattern. Both
 * searches list the folder anew on each call and keep nothing between calls.
 */
#include "platform/FileSearch.h"

#include <algorithm>

#include "base/TextUtil.h"
#include "platform/FolderEntries.h"

namespace platform {

namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Match(const std::string& name, const std::string& pattern) {
    std::size_t n = 0, p = 0;
    // Iterative with one back-track point: the last "*" seen.
    std::size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            // Lets the last star take one more byte and tries the rest of the pattern again. With
            // "*.txt" on "a.b.txt" the first dot matches but "b" does not match "t", so the star
            // grows until it covers "a.b".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

std::string ExistingName(const std::string& folder, const std::string& name) {
    std::string found;
    for (const std::string& entry : FolderEntryNames(folder)) {
        if (entry == name) return entry;
        // The first hit that differs only in case is kept while the loop goes on, since an exact
        // match may still follow.
        if (found.empty() && base::SameText(entry, name)) found = entry;
    }
    return found.empty() ? name : found;
}

bool MatchesPattern(const std::string& name, const std::string& pattern) { return Match(name, pattern); }

std::vector<std::string> FindEntries(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> matches;
    for (std::string& entry : FolderEntryNames(folder))
        if (MatchesPattern(entry, pattern)) matches.push_back(std::move(entry));
    std::sort(matches.begin(), matches.end(), [](const std::string& a, const std::string& b) {
        const std::string la = base::LowerCase(a), lb = base::LowerCase(b);
        // Names that differ only in case are ordered by their bytes, which keeps the order
        // definite.
        return la != lb ? la < lb : a < b;
    });
    return matches;
}

}  // namespace platform
