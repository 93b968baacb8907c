/*
 * Lists a folder's entries and picks them by wildcard or by name without regard to case, on a file
 * system that does regard it. Names are converted to program text as they are read, so matching
 * and sorting work on that text. A folder that cannot be read counts as empty.
 */
#include "platform/FileSearch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/TextUtil.h"
#include "platform/SystemText.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> EntryNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms keep the iterator from throwing; an error midway ends the loop with the
    // names gathered so far.
    fs::directory_iterator it(folder.empty() ? "." : ToSystemText(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        names.push_back(FromSystemText(it->path().filename().string()));
    }
    return names;
}

// Folds ASCII letters alone; other bytes must match exactly.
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
            // Lets the last star swallow one more character and retries from just behind it. With
            // a.b.txt against *.txt the star grows over "a", "a." and "a.b", after which .txt
            // fits. Earlier stars never need another try, as the last one can absorb whatever they
            // would.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so whatever pattern remains after trailing stars has nothing to match.
    return p == pattern.size();
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    // The root keeps its slash, as an empty result would mean the current folder.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// An exact match wins even after a looser one was seen; otherwise the first entry differing in
// case is taken, and with none the name comes back as given, ready for creating a file.
std::string ExistingName(const std::string& folder, const std::string& name) {
    std::string found;
    for (const std::string& entry : EntryNames(folder)) {
        if (entry == name) return entry;
        if (found.empty() && base::SameText(entry, name)) found = entry;
    }
    return found.empty() ? name : found;
}

bool MatchesPattern(const std::string& name, const std::string& pattern) { return Match(name, pattern); }

std::vector<std::string> FindEntries(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> matches;
    for (std::string& entry : EntryNames(folder))
        if (MatchesPattern(entry, pattern)) matches.push_back(std::move(entry));
    std::sort(matches.begin(), matches.end(), [](const std::string& a, const std::string& b) {
        const std::string la = base::LowerCase(a), lb = base::LowerCase(b);
        // Names equal but for case fall back to a byte comparison, so the order does not depend on
        // how the folder lists them.
        return la != lb ? la < lb : a < b;
    });
    return matches;
}

}  // namespace platform
