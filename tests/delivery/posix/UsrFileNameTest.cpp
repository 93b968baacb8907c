#include "delivery/DeliveryAttempt.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A name whose bytes are not UTF-8 must not turn into a path to another file: "CONS" C0 AF
// "1.usr" once read as receive/CONS/1.usr.
TEST(KPlusFolder, UsrNameWithOverlongSlashNamesNoOtherFile) {
    support::ScratchDir dir;
    std::filesystem::create_directories(dir.File("receive/CONS"));
    dir.Write("receive/CONS/1.usr", "another file");
    dir.Write("receive/CONS\xC0\xAF" "1.usr", "");
    EXPECT_EQ(delivery::FindUsrFile(dir.Path()), dir.File("receive/CONS?1.usr"));
}

}  // namespace
