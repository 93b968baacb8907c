// The whole job with the K+ update a real Windows cons.exe under Debian's Wine: while it runs the
// watch waits, once it ends the mail goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "WineProgram.h"
#include "e2e/KPlusMachine.h"
#include "support/SmtpTestServer.h"

namespace {

using namespace e2e;

TEST(WholeJobUnderWine, WaitsWhileConsExeRunsAndMailsOnceItEnds) {
    winetest::UseTestPrefix();
    KPlusMachine machine("Консультант Плюс");
    winetest::PlaceConsExe(machine.folder.Path());
    support::ScratchDir received;
    support::SmtpTestServer server(received.Path(), {"kplus", "pass word", true});
    // Started as the engineer does in a terminal: "wine cons.exe" in the K+ folder.
    winetest::WineProgram update({"cons.exe"}, machine.folder.Path());
    const auto startLimit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!delivery::IsProcessRunning("cons.exe", false, machine.processes) &&
           std::chrono::steady_clock::now() < startLimit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    machine.Start(At(21, 10, 0), server.Port());
    TForm1& form = *machine.form;
    FillJob(form);
    form.Dispatch(&TForm1::Button1Click);
    ASSERT_THAT(machine.dialogs.Messages, ::testing::ElementsAre(W("OK, после обновления я отправлю Вам USR")));
    for (int poll = 0; poll < 3; ++poll) {
        machine.time->Advance(5 * kMinute);
        ASSERT_FALSE(form.Timer2.Enabled()) << "poll " << poll << ": the update runs, no delivery is due";
    }
    EXPECT_TRUE(server.Messages().empty());

    update.CloseInput();
    ASSERT_TRUE(update.WaitForEnd(std::chrono::seconds(30)));
    machine.RunUntilClosed(5 * kMinute, 10);
    ASSERT_TRUE(form.Closed()) << testing::PrintToString(machine.dialogs.Errors);
    machine.End();
    EXPECT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(machine.Log(), W("Файлы USR успешно отправлены: ") + machine.sentAt.at(0) + "\r\n");
}

}  // namespace
