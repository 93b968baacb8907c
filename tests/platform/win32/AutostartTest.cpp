#include "platform/Autostart.h"
#include "platform/win32/RunKeyAutostart.h"
#include "platform/win32/Win32Error.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr const char* RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Gives nullopt for a missing value, and also for one that is not a string or does not fit in the
// buffer. RegGetValueA makes sure that the string it returns ends in a null.
std::optional<std::string> RunValue(HKEY root, const std::string& name) {
    char data[1024] = {};
    DWORD size = sizeof data;
    if (RegGetValueA(root, RunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(data);
}

// Writes past the store, to set up states that the store would not produce here. A failed ASSERT
// leaves this function but not the calling test.
void SetRunValue(HKEY root, const std::string& name, const std::string& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, RunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
    // The size of a REG_SZ value includes its closing null, hence the one added.
    ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// A value name of this run's own in the test prefix's real registry.
class RunKeys : public testing::Test {
protected:
    // Runs after a failed test too. Deleting a value that is not there just returns an error code,
    // which is ignored.
    void TearDown() override {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteKeyValueA(root, RunKey, name_.c_str());
    }
    const std::string name_ = "DelvorinTest" + std::to_string(GetCurrentProcessId());
    std::shared_ptr<platform::AutostartStore> store_ = platform::SystemAutostart();
};

TEST_F(RunKeys, TheMachineValueHoldsTheQuotedPathAndGoesAgain) {
    EXPECT_FALSE(store_->Has(name_));
    store_->Write(name_, "C:\\Program Files\\K+\\Delvorin.exe");
    EXPECT_TRUE(store_->Has(name_));
    // The path has a space in it; without the quotes Windows could take C:\Program for the
    // command.
    EXPECT_EQ(RunValue(HKEY_LOCAL_MACHINE, name_), "\"C:\\Program Files\\K+\\Delvorin.exe\"");
    EXPECT_EQ(RunValue(HKEY_CURRENT_USER, name_), std::nullopt) << "the user's value only when the machine refuses";
    store_->Remove(name_);
    EXPECT_FALSE(store_->Has(name_));
    EXPECT_EQ(RunValue(HKEY_LOCAL_MACHINE, name_), std::nullopt);
    store_->Remove(name_);  // nothing left to remove is no failure
}

TEST_F(RunKeys, TheUsersValueIsSeenAndRemovedToo) {
    SetRunValue(HKEY_CURRENT_USER, name_, "\"C:\\K\\Delvorin.exe\"");
    EXPECT_TRUE(store_->Has(name_));
    // With the value under both roots, a Remove that stopped at the first one it found would be
    // caught.
    SetRunValue(HKEY_LOCAL_MACHINE, name_, "\"C:\\K\\Delvorin.exe\"");
    store_->Remove(name_);
    EXPECT_FALSE(store_->Has(name_));
    EXPECT_EQ(RunValue(HKEY_CURRENT_USER, name_), std::nullopt);
    EXPECT_EQ(RunValue(HKEY_LOCAL_MACHINE, name_), std::nullopt);
}

// Under Wine every user may write HKEY_LOCAL_MACHINE, so the machine root here is a key of the
// test's own without a Run key, which refuses the write as a machine key refuses a plain user.
class RefusingMachineKey : public testing::Test {
protected:
    RefusingMachineKey() {
        const std::string base = "Software\\DelvorinTest" + std::to_string(GetCurrentProcessId());
        base_ = base;
        RegCreateKeyExA(HKEY_CURRENT_USER, (base + "\\Machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine_, nullptr);
        RegCreateKeyExA(HKEY_CURRENT_USER, (base + "\\User").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user_, nullptr);
        SetRunValue(user_, "Other", "\"C:\\Other.exe\"");
    }
    ~RefusingMachineKey() override {
        RegCloseKey(machine_);
        RegCloseKey(user_);
        RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    }
    std::string base_;
    HKEY machine_ = nullptr;
    HKEY user_ = nullptr;
};

TEST_F(RefusingMachineKey, AnEngineerWithoutAdministratorRightsGetsTheUsersValue) {
    ASSERT_NE(machine_, nullptr);
    ASSERT_NE(user_, nullptr);
    const auto store = platform::RunKeyAutostartUnder(machine_, user_);
    store->Write("Delvorin", "C:\\K\\Delvorin.exe");
    EXPECT_TRUE(store->Has("Delvorin"));
    EXPECT_EQ(RunValue(user_, "Delvorin"), "\"C:\\K\\Delvorin.exe\"");
    EXPECT_EQ(RunValue(machine_, "Delvorin"), std::nullopt);
    store->Remove("Delvorin");
    EXPECT_FALSE(store->Has("Delvorin"));
    EXPECT_EQ(RunValue(user_, "Other"), "\"C:\\Other.exe\"") << "only its own value goes";
}

TEST_F(RefusingMachineKey, WhenNeitherPlaceTakesTheValueTheWriteFailsSayingWhy) {
    ASSERT_NE(machine_, nullptr);
    const auto store = platform::RunKeyAutostartUnder(machine_, machine_);
    const std::string noRunKey = platform::win32::Win32Error(ERROR_FILE_NOT_FOUND).Text;
    try {
        store->Write("Delvorin", "C:\\K\\Delvorin.exe");
        ADD_FAILURE() << "no error";
    } catch (const base::Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to write the autostart value Delvorin: machine key: " + noRunKey +
                                   "; user key: " + noRunKey);
    }
    EXPECT_FALSE(store->Has("Delvorin"));
}

}  // namespace
