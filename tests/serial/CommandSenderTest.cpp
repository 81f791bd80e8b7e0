/*
 * Checks that a command reaches the byte writer in one request with its bytes intact, and that
 * commands outside their size bounds cannot be built. A recording writer takes the place of the
 * port, so what Send requested can be compared byte for byte. Sizes known at run time are tested
 * through From, and constant ones through static_assert, so a broken compile-time rule stops the
 * build instead of failing a test.
 */
#include "core/protocol/CommandSender.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

class CRecordingWriter : public IByteWriter {
public:
    // Copies the bytes into a string of its own, so a record stays valid after the sender's buffer
    // is gone.
    void RequestWrite(CLineBytes bytes) override { requests.emplace_back(bytes.View()); }
    std::vector<std::string> requests;
};

// Whether a command of this text could be made at all: a consteval
// construction that throws is not a constant expression.
template <std::size_t MAX, std::size_t LENGTH>
constexpr bool Builds()
{
    // The comma expression drops the built object and leaves 0 as the template argument, so only
    // the construction decides the result. LENGTH must not exceed 10, the length of the literal.
    return requires { typename std::integral_constant<int, (CBoundedBytes<MAX>(std::string_view("0123456789", LENGTH)), 0)>; };
}

TEST(CommandSender, PassesCommandsUpToTheStagingSizeUnchanged)
{
    std::string large(MostComman::MAX_SEND, '\0');
    // Byte 0 is 255, byte 1 is 254 and so on, so lost, swapped or sign-damaged bytes show up in
    // the comparison.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(255 - i);
    // The three zero bytes need the explicit length: code that stopped at a terminator would send
    // nothing.
    const std::string cases[] = {"$PTER001,0*23\r\n", std::string(1, '\x02'), std::string(3, '\0'), large};
    for (const std::string& command : cases) {
        CRecordingWriter writer;
        MostComman::Send(writer, *MostComman::CCommandBytes::From(command));
        ASSERT_EQ(writer.requests.size(), 1u);
        EXPECT_EQ(writer.requests.front(), command) << command.size() << " bytes";
    }
    CRecordingWriter writer;
    const uint8_t restartAnswer = 0x02;
    MostComman::Send(writer, "ver\r");
    MostComman::Send(writer, MostComman::CCommandBytes::Byte(restartAnswer));
    EXPECT_EQ(writer.requests, (std::vector<std::string>{"ver\r", "\x02"}));
}

TEST(CommandSender, NoCommandOutsideItsBoundCanBeMade)
{
    const std::string atLimit(MostComman::MAX_SEND, 'x');
    const std::string overLimit(MostComman::MAX_SEND + 1, 'x');
    EXPECT_TRUE(MostComman::CCommandBytes::From(atLimit));
    EXPECT_FALSE(MostComman::CCommandBytes::From(overLimit));
    EXPECT_FALSE(MostComman::CCommandBytes::From(""));
    EXPECT_TRUE(CLineBytes::From(std::string(WRITE_SLOT_SIZE, 'x')));
    EXPECT_FALSE(CLineBytes::From(std::string(WRITE_SLOT_SIZE + 1, 'x')));
    // Constant commands are checked when the program is built.
    static_assert(Builds<4, 4>() && !Builds<4, 5>() && !Builds<4, 0>());
    // A fixed buffer is checked by its type; a command fits the write slot.
    static_assert(std::is_constructible_v<CLineBytes, const std::array<uint8_t, WRITE_SLOT_SIZE>&>);
    static_assert(!std::is_constructible_v<CLineBytes, const std::array<uint8_t, WRITE_SLOT_SIZE + 1>&>);
    static_assert(std::is_convertible_v<MostComman::CCommandBytes, CLineBytes>);
    // The conversion goes one way, so bytes checked only against the write slot cannot pass as a
    // command.
    static_assert(!std::is_convertible_v<CLineBytes, MostComman::CCommandBytes>);
}

}  // namespace
