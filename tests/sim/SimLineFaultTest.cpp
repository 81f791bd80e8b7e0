/*
 * Pushes a fixed 64-byte sample through CSimLineFault and compares what arrives with what was
 * sent. Damage has to stay inside the fault's offset range, whose end is excluded, and depend on
 * seed and offset but not on how the bytes are split into calls. Pass edits its string in place,
 * so the tests hand it copies and keep the original for comparison.
 */
#include "sim/model/SimLineFault.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

std::string Sample()
{
    std::string bytes;
    // 5 is odd, so the products stay distinct modulo 256 even after wrapping (52 * 5 = 260 becomes
    // 4); a lost or shifted byte therefore shows.
    for (int i = 0; i < 64; ++i)
        bytes += static_cast<char>(i * 5);
    return bytes;
}

// Passes `bytes` through a fault in pieces of `piece` bytes.
std::string PassInPieces(const SSimLineFault& fault, const std::string& bytes, std::size_t piece)
{
    // A new object per call starts the offsets at 0, which makes the results of two calls
    // comparable.
    CSimLineFault line;
    line.Set(fault);
    std::string arrived;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        std::string part = bytes.substr(at, piece);
        line.Pass(part);
        arrived += part;
    }
    // Counts bytes going in, so it holds for Drop too, where fewer arrive.
    EXPECT_EQ(line.BytesPassed(), bytes.size());
    return arrived;
}

TEST(SimLineFault, EachKindHitsExactlyItsRange)
{
    const std::string sent = Sample();
    for (const ESimFaultKind kind : {ESimFaultKind::Flip, ESimFaultKind::Garble, ESimFaultKind::Drop}) {
        const std::string arrived = PassInPieces({kind, 10, 20, 99}, sent, 64);
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(arrived.substr(0, 10), sent.substr(0, 10));
        if (kind == ESimFaultKind::Drop) {
            EXPECT_EQ(arrived, sent.substr(0, 10) + sent.substr(20));
            continue;
        }
        ASSERT_EQ(arrived.size(), sent.size());
        EXPECT_EQ(arrived.substr(20), sent.substr(20));
        for (std::size_t i = 10; i < 20; ++i) {
            const auto difference = static_cast<unsigned char>(arrived[i] ^ sent[i]);
            EXPECT_NE(difference, 0) << "byte " << i << " left as it was";
            if (kind == ESimFaultKind::Flip) {
                EXPECT_EQ(std::popcount(difference), 1) << "byte " << i;
            }
        }
    }
}

TEST(SimLineFault, SameSeedSameBytesHoweverTheyAreSplit)
{
    const std::string sent = Sample();
    const SSimLineFault garble{ESimFaultKind::Garble, 0, 64, 42};
    const std::string whole = PassInPieces(garble, sent, 64);
    EXPECT_EQ(PassInPieces(garble, sent, 1), whole);
    EXPECT_EQ(PassInPieces(garble, sent, 7), whole);
    // In pieces of 5 the range 3 to 50 cuts into the first piece and empties the next nine
    // completely.
    EXPECT_EQ(PassInPieces({ESimFaultKind::Drop, 3, 50, 1}, sent, 5), sent.substr(0, 3) + sent.substr(50));

    SSimLineFault other = garble;
    other.seed = 43;
    EXPECT_NE(PassInPieces(other, sent, 64), whole);
    // Offsets count from the first byte ever passed, not from the fault's setting.
    CSimLineFault line;
    std::string early = sent.substr(0, 32);
    line.Pass(early);
    EXPECT_EQ(early, sent.substr(0, 32));
    line.Set(garble);
    std::string late = sent.substr(32);
    line.Pass(late);
    EXPECT_EQ(late, whole.substr(32));
}

}  // namespace
