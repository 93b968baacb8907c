/*
 * Holds the run's code page in one atomic: a value set beforehand stands, otherwise the first
 * reader fills it from the environment's locale.
 */
#include "platform/SystemText.h"

#include <atomic>

#include "platform/Locale.h"

namespace platform {
namespace {

std::atomic<int> gWorkingCodePage{0};  // 0: not decided yet

}  // namespace

int WorkingCodePage() {
    int codePage = gWorkingCodePage.load();
    if (codePage == 0) {
        int undecided = 0;
        // Replaces nothing but 0, so a page another thread set meanwhile stays and the reload
        // returns it.
        gWorkingCodePage.compare_exchange_strong(undecided, LocaleFromEnvironment().CodePage);
        codePage = gWorkingCodePage.load();
    }
    return codePage;
}

void SetWorkingCodePage(int codePage) { gWorkingCodePage.store(codePage); }

}  // namespace platform
