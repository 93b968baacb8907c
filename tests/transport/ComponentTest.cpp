/*
 * Checks the status and work events of a component, the lifetime of the shared network stack and
 * the text of socket errors. Handlers set on a component record what they are called with, and the
 * tests compare the record with the expected texts in order. The stack test relies on a count kept
 * for the whole process, so no component may be alive elsewhere when it begins.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/SocketError.h"
#include "transport/IdComponent.h"
#include "transport/IdException.h"
#include "transport/IdStack.h"

namespace {

TEST(Component, StatusTextsCarryTheirArgument) {
    struct Case {
        TIdStatus Status;
        const char* Argument;
        const char* Text;
    };
    // Not every text uses the argument: hsConnected is given mail.test and still says just
    // "Connected.", while hsStatusText is the argument itself.
    const Case cases[] = {
        {TIdStatus::hsResolving, "mail.test", "Resolving hostname mail.test."},
        {TIdStatus::hsConnecting, "127.0.0.1", "Connecting to 127.0.0.1."},
        {TIdStatus::hsConnected, "mail.test", "Connected."},
        {TIdStatus::hsDisconnecting, "", "Disconnecting."},
        {TIdStatus::hsDisconnected, "", "Disconnected."},
        {TIdStatus::hsStatusText, "Encoding text", "Encoding text"},
    };
    TIdComponent component;
    std::vector<std::string> texts;
    component.OnStatus = [&](TIdBaseComponent* sender, TIdStatus, const std::string& text) {
        EXPECT_EQ(sender, &component);
        texts.push_back(text);
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison also proves that one report fires the event
        // once.
        texts.clear();
        component.ReportStatus(c.Status, c.Argument);
        EXPECT_EQ(texts, std::vector<std::string>{c.Text});
    }
}

TEST(Component, OnlyTheOutermostWorkBracketFiresAndProgressNeedsOne) {
    TIdComponent component;
    std::vector<std::string> events;
    component.OnWorkBegin = [&](TIdBaseComponent*, TWorkMode, std::int64_t max) {
        events.push_back("begin " + std::to_string(max));
    };
    component.OnWork = [&](TIdBaseComponent*, TWorkMode, std::int64_t n) { events.push_back(std::to_string(n)); };
    component.OnWorkEnd = [&](TIdBaseComponent*, TWorkMode) { events.push_back("end"); };
    component.DoWork(TWorkMode::wmWrite, 5);  // no bracket: ignored
    component.BeginWork(TWorkMode::wmWrite, 100);
    component.BeginWork(TWorkMode::wmWrite, 7);  // nested: no begin, total kept
    component.DoWork(TWorkMode::wmWrite, 10);
    component.DoWork(TWorkMode::wmRead, 3);  // the other direction has no bracket
    // Closes only the nested bracket, so the 2 that follows is added to the 10 and reported as 12.
    component.EndWork(TWorkMode::wmWrite);
    component.DoWork(TWorkMode::wmWrite, 2);
    component.EndWork(TWorkMode::wmWrite);
    component.EndWork(TWorkMode::wmWrite);  // unbalanced: nothing
    EXPECT_EQ(events, (std::vector<std::string>{"begin 100", "10", "12", "end"}));
    EXPECT_EQ(component.WorkNesting(TWorkMode::wmWrite), 0);
}

TEST(Component, TheStackLivesFromTheFirstComponentToTheLast) {
    ASSERT_EQ(TIdStack::ComponentCount(), 0);
    EXPECT_FALSE(TIdStack::Exists());
    {
        TIdComponent first;
        EXPECT_TRUE(TIdStack::Exists());
        auto second = std::make_unique<TIdComponent>(&first);
        EXPECT_EQ(TIdStack::ComponentCount(), 2);
        // One of two components goes, and the stack must stay for the other.
        second.reset();
        EXPECT_TRUE(TIdStack::Exists());
    }
    EXPECT_FALSE(TIdStack::Exists());

    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            // Each pass creates and destroys a component, 16000 in all over 8 threads, so the
            // count can fall to zero and rise again while other threads do the same.
            for (int i = 0; i < 2000; ++i) TIdComponent component;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(TIdStack::ComponentCount(), 0);
    EXPECT_FALSE(TIdStack::Exists());
}

TEST(SocketError, TheMessageIsTheCodeLineAndItsText) {
    struct Case {
        int Code;
        const char* Message;
    };
    // The text after the line break is matched to the character, such as the space that ends
    // 10035; a code without a text, 4242, still keeps its line break.
    const Case cases[] = {
        {10061, "Socket Error # 10061\r\nConnection refused."},
        {10035, "Socket Error # 10035\r\nOperation would block. "},
        {10066, "Socket Error # 10066\r\nDirectory not empty"},
        {11001, "Socket Error # 11001\r\nHost not found."},
        {4242, "Socket Error # 4242\r\n"},
    };
    for (const Case& c : cases) {
        const EIdSocketError error(platform::SocketError(c.Code));
        EXPECT_EQ(error.Message(), c.Message);
        EXPECT_EQ(error.ErrorCode(), c.Code);
    }
}

}  // namespace
