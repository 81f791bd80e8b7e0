#include "serial/protocol/CommandSender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CRecordingWriter : public IByteWriter {
public:
    void RequestWrite(const uint8_t* bytes, int count) override
    {
        requests.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
    }
    std::vector<std::string> requests;
};

TEST(CommandSender, PassesCommandsUpToTheStagingSizeUnchanged)
{
    std::string large(MostComman::MAX_SEND, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(255 - i);
    const std::string cases[] = {"$PTER001,0*23\r\n", std::string(1, '\x02'), std::string(3, '\0'), large, ""};
    for (const std::string& command : cases) {
        CRecordingWriter writer;
        EXPECT_EQ(MostComman::Send(writer, command), 0);
        ASSERT_EQ(writer.requests.size(), 1u);
        EXPECT_EQ(writer.requests.front(), command) << command.size() << " bytes";
    }
}

TEST(CommandSender, RefusesCountsOutsideTheStagingArea)
{
    const std::string big(MostComman::MAX_SEND + 1, 'x');
    CRecordingWriter writer;
    EXPECT_EQ(MostComman::Send(writer, big), -1);
    EXPECT_EQ(MostComman::Send(writer, reinterpret_cast<const uint8_t*>(big.data()), MostComman::MAX_SEND + 1), -1);
    EXPECT_EQ(MostComman::Send(writer, reinterpret_cast<const uint8_t*>(big.data()), -1), -1);
    EXPECT_TRUE(writer.requests.empty());
}

}  // namespace
