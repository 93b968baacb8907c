// The password as Linux protects it: bound to the machine's identity, given here by the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "app/JobBench.h"
#include "platform/posix/MachineSecret.h"

namespace {

using apptest::FillFields;
using apptest::JobBench;
using base::W;
using ::testing::HasSubstr;
using ::testing::Not;

// An identity without a value plays a machine whose id cannot be read.
class Machine final : public platform::MachineIdentity {
public:
    explicit Machine(std::optional<std::string> id) : id_(std::move(id)) {}
    std::optional<std::string> MachineId() const override { return id_; }

private:
    std::optional<std::string> id_;
};

// Both services get the same machine, so what one protects the other can reveal. The lambdas hold
// a reference to it, so the machine must outlive each form built from these services.
TForm1Services OnMachine(JobBench& job, const Machine& machine) {
    TForm1Services services = job.Services();
    services.ProtectSecret = [&machine](const std::string& pw) { return platform::ProtectSecret(pw, machine); };
    services.RevealSecret = [&machine](const std::string& stored) { return platform::RevealSecret(stored, machine); };
    return services;
}

// The three forms share one folder: the first writes the file and the other two read it. On the
// wrong machine the password field ends up empty, rather than showing the protected text or the
// initial prompt.
TEST(Settings, ProtectedPasswordOpensOnlyOnItsMachine) {
    JobBench job;
    const Machine here("0123456789abcdef0123456789abcdef"), elsewhere("fedcba9876543210fedcba9876543210");
    TForm1 writer(job.app, job.dialogs, job.time, OnMachine(job, here));
    writer.Edit9.SetText("s3cret");
    writer.SaveSettings();
    EXPECT_THAT(support::ReadFileBytes(job.folder.File("Delvorin.INI")), Not(HasSubstr("s3cret")));

    TForm1 sameMachine(job.app, job.dialogs, job.time, OnMachine(job, here));
    sameMachine.LoadSettings();
    EXPECT_EQ(sameMachine.Edit9.Text(), "s3cret");
    TForm1 otherMachine(job.app, job.dialogs, job.time, OnMachine(job, elsewhere));
    otherMachine.LoadSettings();
    EXPECT_EQ(otherMachine.Edit9.Text(), "");
}

// Without a machine id there is nothing to bind the password to. The save still writes its key,
// with an empty value, and goes on to the other fields; the password is never stored in clear as a
// fallback.
TEST(Settings, APasswordThatCannotBeProtectedIsLeftOutAndTheOtherFieldsAreKept) {
    JobBench job;
    const Machine nameless(std::nullopt);
    TForm1 form(job.app, job.dialogs, job.time, OnMachine(job, nameless));
    FillFields(form);
    // Closing through Dispatch lets the failure reach the error display after the file has been
    // written.
    form.Dispatch(&TForm1::FormDestroy);
    const std::string file = support::ReadFileBytes(job.folder.File("Delvorin.INI"));
    EXPECT_THAT(file, HasSubstr("PassSMTP=\r\n"));
    EXPECT_THAT(file, Not(HasSubstr("s3cret")));
    EXPECT_THAT(file, HasSubstr("LoginSMTP=user\r\n"));
    EXPECT_THAT(file, HasSubstr("Name_klient=" + W("Иванов_21.06.2010") + "\r\n"));
    EXPECT_THAT(file, HasSubstr("Email=engineer@example.org\r\n"));
    EXPECT_THAT(file, HasSubstr("SMTPserver=127.0.0.1\r\n"));
    EXPECT_EQ(job.dialogs.Errors.size(), 1u);  // the user learns the password was not kept
}

}  // namespace
