/*
 * Checks which bytes CSecretMask marks as secret and how it counts them. The expected result is
 * written into the test lines as brackets, which Unmark turns into plain bytes and a matching mask
 * of 0 and 1. MaskInPieces feeds those bytes to one filter in order, so the state the filter
 * carries from piece to piece is what makes the mask the same wherever the cuts fall.
 */
#include "trace/protocol/SecretMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A line written with the secret bytes in brackets: the bytes without the
// brackets, and the mask they should get.
struct SMarked {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> mask;
};

// Brackets switch the marking and leave no byte behind, so both vectors stay equally long: "a[bc]"
// gives the bytes abc and the mask 0, 1, 1. A test line cannot hold a bracket of its own.
SMarked Unmark(std::string_view marked)
{
    SMarked out;
    bool secret = false;
    for (const char c : marked) {
        if (c == '[' || c == ']') {
            secret = c == '[';
            continue;
        }
        out.bytes.push_back(static_cast<uint8_t>(c));
        out.mask.push_back(secret ? 1 : 0);
    }
    return out;
}

// The mask of the whole line, fed in pieces cut at `cuts`.
std::vector<uint8_t> MaskInPieces(const std::vector<uint8_t>& bytes, std::vector<std::size_t> cuts,
                                  std::vector<SMaskedCount>* total = nullptr)
{
    CSecretMask filter;
    // The expected masks hold 0 or 1, so a 9 left in the result shows a byte the filter skipped.
    std::vector<uint8_t> mask(bytes.size(), 9);
    std::vector<SMaskedCount> counts;
    // The last piece runs to the end of the line. Cuts must be in rising order, since the unsigned
    // cut - from would wrap.
    cuts.push_back(bytes.size());
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        filter.Filter(std::span(bytes).subspan(from, cut - from), std::span(mask).subspan(from, cut - from), counts);
        // Filter has to start counts afresh for each piece; if it appended, earlier counts would
        // be added here again.
        if (total)
            total->insert(total->end(), counts.begin(), counts.end());
        from = cut;
    }
    return mask;
}

// The checksum digits are bracketed along with a password that has bytes, and left plain where the
// password is empty or the sentence has none.
const struct {
    const char* name;
    const char* marked;
} LINES[] = {
    {"parameter set", "$PTER003,1.2.3.4,9000,cmnet,guest,[Pw5x],3000,95,30,30,120,10*[1F]\r\n"},
    {"parameter answer", "$PTER002,218.17.41.105,9000,cmnet,guest,[guest123],3000,95,30,30,120,10*[5A]\r\n"},
    {"Wi-Fi set", "$PTER007,office,[Secr3t-Pw]*[03]\r\n"},
    {"Wi-Fi answer", "$PTER006,office,[Secr3t-Pw]*[03]\r\n"},
    {"empty password", "$PTER007,office,*03\r\n"},
    {"requests and set answers carry none", "$PTER001,0*23\r\n$PTER005,0*27\r\n$PTER004*00\r\n$PTER008*00\r\n"},
    {"status text and the update's bytes", "GPS OK,1,2,3,4,5,6,7\r\n\x01\x01\xfe,,,,,abc\x06\x15\x04"},
    {"a tag holding a carrying tag", "$GPPTER002,a,b,c,d,[pw],e*[00]\r\n"},
    {"a new sentence ends the field", "$PTER003,a,b,c,d,[pa]$PTER001,0*23\r\n,x,y"},
    {"CR ends the field, a later comma is not counted", "$PTER006,s,[p]\r,q,r\r\n"},
    {"two sentences in a row", "$PTER006,s,[one]*[00]\r\n$PTER002,1,2,3,4,[two],6*[00]\r\n"},
    {"a checksum cut short by the line end", "$PTER006,s,[p]*[4]\r\n"},
    {"GBK bytes in a password", "$PTER007,\xd6\xd0,[\xd6\xd0\xce\xc4]*[00]\r\n"},
};

TEST(SecretMaskTest, PasswordBytesAreMaskedHoweverTheLineIsCut)
{
    for (const auto& line : LINES) {
        const SMarked expected = Unmark(line.marked);
        EXPECT_EQ(MaskInPieces(expected.bytes, {}), expected.mask) << line.name << ", in one piece";
        for (std::size_t cut = 1; cut < expected.bytes.size(); ++cut)
            EXPECT_EQ(MaskInPieces(expected.bytes, {cut}), expected.mask) << line.name << ", cut at " << cut;
        std::vector<std::size_t> everyByte;
        for (std::size_t cut = 1; cut < expected.bytes.size(); ++cut)
            everyByte.push_back(cut);
        EXPECT_EQ(MaskInPieces(expected.bytes, everyByte), expected.mask) << line.name << ", byte by byte";
    }
}

TEST(SecretMaskTest, CountsNameEachMaskedField)
{
    const SMarked line = Unmark("$PTER006,s,[one]*[00]\r\n$PTER002,1,2,3,4,[two2],6*[00]\r\n");
    std::vector<SMaskedCount> counts;
    MaskInPieces(line.bytes, {}, &counts);
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[0].field, "Wi-Fi password");
    EXPECT_EQ(counts[0].count, 3u);
    EXPECT_EQ(counts[1].field, "checksum");
    EXPECT_EQ(counts[1].count, 2u);
    EXPECT_EQ(counts[2].field, "password");
    EXPECT_EQ(counts[2].count, 4u);

    // A field cut in two pieces is counted in each.
    std::vector<SMaskedCount> split;
    // The password is at bytes 11 to 14, so the cut at 13 leaves ab in one piece and cd in the
    // other: two counts of 2, then the checksum.
    MaskInPieces(Unmark("$PTER007,s,[abcd]*[00]").bytes, {13}, &split);
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0].count + split[1].count, 4u);
    EXPECT_EQ(split[2].field, "checksum");
}
}  // namespace
