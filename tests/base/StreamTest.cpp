/*
 * Checks that reads stop at the end of a memory stream and that the read-only one refuses writes.
 */
#include "base/Stream.h"

#include <gtest/gtest.h>

#include "base/Exception.h"

TEST(Stream, MemoryStreamsReadWriteAndSeek) {
    base::TMemoryStream m;
    m.WriteString("hello");
    EXPECT_EQ(m.Size(), 5);
    m.SetPosition(1);
    char buf[8] = {};
    // Four bytes remain after position 1, so fewer than asked are returned.
    EXPECT_EQ(m.Read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "ello");
    EXPECT_EQ(m.Read(buf, 8), 0);

    const std::string text = "abc";
    base::TIdReadMemoryStream r(text);
    EXPECT_EQ(r.Size(), 3);
    EXPECT_EQ(r.Read(buf, 2), 2);
    EXPECT_EQ(r.Position(), 2);
    EXPECT_THROW(r.Write("x", 1), base::EStreamError);
    EXPECT_EQ(r.Seek(-1, base::SeekOrigin::Beginning), -1);
}
