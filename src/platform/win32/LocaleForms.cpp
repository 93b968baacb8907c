/*
 * Rewrites Windows date and time forms in the program's letters. One scanner walks the form,
 * copies quoted text unchanged and hands each run of equal characters to the caller's rule, which
 * returns its replacement.
 */
#include "platform/win32/LocaleForms.h"

namespace platform {

namespace {

// Text in single quotes is literal in both kinds of form and stays as it is.
template <typename Letter>
std::string Translate(const std::string& form, Letter letter) {
    std::string out;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const char c = form[i];
        if (c == '\'') {
            const std::size_t close = form.find('\'', i + 1);
            // A quote that is never closed reaches to the end of the form; substr stops there by
            // itself.
            const std::size_t end = close == std::string::npos ? form.size() : close;
            out += form.substr(i, end - i + 1);
            i = end;
            continue;
        }
        std::size_t run = 1;
        while (i + run < form.size() && form[i + run] == c) ++run;
        out += letter(c, run);
        // The loop's own step adds the last one: for "yyyy" at 0, i becomes 3 here and 4 next.
        i += run - 1;
    }
    return out;
}

}  // namespace

std::string ShortDateFormOf(const std::string& windowsForm) {
    return Translate(windowsForm, [](char c, std::size_t run) {
        if (c == 'M') return std::string(run, 'm');
        if (c == 'g') return std::string();  // the era: the program's forms have none
        return std::string(run, c);
    });
}

std::string LongTimeFormOf(const std::string& windowsForm) {
    std::string form = Translate(windowsForm, [](char c, std::size_t run) {
        if (c == 'H') return std::string(run, 'h');
        if (c == 'm') return std::string(run, 'n');
        // A run of any length gives one marker, so "t" and "tt" both become AMPM.
        if (c == 't') return std::string("AMPM");
        return std::string(run, c);
    });
    return form;
}

}  // namespace platform
