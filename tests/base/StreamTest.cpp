#include "base/Stream.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/Exception.h"
#include "support/ScratchDir.h"

TEST(Stream, MemoryStreamsReadWriteAndSeek) {
    base::TMemoryStream m;
    m.WriteString("hello");
    EXPECT_EQ(m.Size(), 5);
    m.SetPosition(1);
    char buf[8] = {};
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

TEST(Stream, FileStreamReadsAndNamesTheMissingFile) {
    // The folder goes after the streams: Windows keeps a folder with an open file in it.
    const support::ScratchDir scratch;
    const std::filesystem::path dir(scratch.Path());
    {
        const std::string path = scratch.Write("data.bin", std::string("\0\x01\xff", 3));
        base::TFileStream f(path);
        EXPECT_EQ(f.Size(), 3);
        char buf[4] = {};
        f.ReadBuffer(buf, 3);
        EXPECT_EQ(static_cast<unsigned char>(buf[2]), 0xFF);
    }

    const auto missing = (dir / "missing.usr").string();
    try {
        base::TFileStream g(missing);
        FAIL() << "opened a missing file";
    } catch (const base::EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    EXPECT_THROW(base::TFileStream{dir.string()}, base::EFOpenError);
}
