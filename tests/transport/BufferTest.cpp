/*
 * Pins down how the two buffers remove bytes from the front. The managed buffer moves an offset
 * and shifts its storage only when 32768 bytes are consumed or nothing is left, while the simple
 * buffer keeps no offset. Both must refuse to give more than they hold without losing anything.
 */
#include <gtest/gtest.h>

#include <string>

#include "transport/IdException.h"
#include "transport/IdManagedBuffer.h"
#include "transport/IdSimpleBuffer.h"

namespace {

// The letters repeat every 23 bytes, so content shifted by a wrong amount shows up unless the
// error is a multiple of 23. Byte 32768 is 'q', as 32768 % 23 is 16.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

// Copies what the buffer offers to a reader, which must not change when the storage is compacted.
std::string Unread(const TIdSimpleBuffer& buffer) {
    return std::string(buffer.Memory(), static_cast<std::size_t>(buffer.Size()));
}

TEST(ManagedBuffer, RemovalsMoveAnOffsetUntil32768BytesPiledUp) {
    const std::string all = Pattern(40000);
    TIdManagedBuffer buffer;
    buffer.Append(all.data(), 40000);

    EXPECT_EQ(buffer.TakeBytes(10), all.substr(0, 10));
    EXPECT_EQ(buffer.ConsumedCount(), 10);
    EXPECT_EQ(buffer.StoredSize(), 40000) << "nothing moved yet";
    EXPECT_EQ(buffer.Size(), 39990);

    buffer.DropBytes(32757);  // 32767 consumed: one short of the threshold
    // 10 + 32757 bytes are consumed, and the offset still stands.
    EXPECT_EQ(buffer.ConsumedCount(), 32767);
    EXPECT_EQ(Unread(buffer), all.substr(32767));

    buffer.Append("XYZ", 3);  // appends land at the end of the storage, after the unread bytes
    EXPECT_EQ(Unread(buffer), all.substr(32767) + "XYZ");

    buffer.DropBytes(1);  // 32768: compaction
    EXPECT_EQ(buffer.ConsumedCount(), 0);
    // 7232 bytes of the pattern and the 3 appended ones remain, 7235 in all.
    EXPECT_EQ(buffer.StoredSize(), 40000 - 32768 + 3);
    EXPECT_EQ(Unread(buffer), all.substr(32768) + "XYZ");
}

TEST(ManagedBuffer, TakingEverythingEmptiesTheStorage) {
    TIdManagedBuffer buffer;
    buffer.Append("abcdef", 6);
    buffer.DropBytes(2);
    EXPECT_EQ(buffer.TakeBytes(4), "cdef");
    // Only 2 + 4 = 6 bytes were consumed, far below the threshold, so it is the emptying that
    // resets the offset.
    EXPECT_EQ(buffer.ConsumedCount(), 0);
    EXPECT_EQ(buffer.StoredSize(), 0);
    buffer.Append("g", 1);
    EXPECT_EQ(Unread(buffer), "g");
}

TEST(Buffers, TakingMoreThanThereIsRaisesAndKeepsTheBytes) {
    TIdManagedBuffer managed;
    TIdSimpleBuffer simple;
    for (TIdSimpleBuffer* buffer : {static_cast<TIdSimpleBuffer*>(&managed), &simple}) {
        buffer->Append("abcdef", 6);
        // Leaves 4 unread bytes of 6. In the managed buffer all 6 are still stored, so a request
        // for 5 is refused only if it is measured against the unread bytes.
        buffer->DropBytes(2);
        try {
            buffer->TakeBytes(5);
            FAIL() << "took 5 of 4 bytes";
        } catch (const EIdNotEnoughDataInBuffer& e) {
            EXPECT_EQ(e.Message(), "Not enough data in buffer.");
        }
        EXPECT_THROW(buffer->DropBytes(5), EIdNotEnoughDataInBuffer);
        // Both failed calls must leave the 4 bytes as they were.
        EXPECT_EQ(Unread(*buffer), "cdef");
        // Zero bytes is a valid request and gives an empty string.
        EXPECT_EQ(buffer->TakeBytes(0), "");
    }
    EXPECT_EQ(simple.Memory(), simple.Data()) << "the simple buffer keeps no offset";
}

}  // namespace
