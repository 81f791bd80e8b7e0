/*
 * Runs LoadParamDefaults over texts held in memory and compares the members it fills. Values are
 * taken by their place among the quoted strings; the word before the quotes, IP here and m_IP in
 * DEFAULT_PTERINIT, plays no part.
 */
#include "terminal/protocol/ParamPage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParamDefaults, FirstElevenQuotedValuesInFieldOrder)
{
    const std::string text =
        "IP=\"10.1.2.3\"\r\nPORT=\"9000\"\r\nAPN=\"cmnet\"\r\nUSER=\"u\"\r\nPSW=\"p\"\r\n"
        "RPM=\"3000\"\r\nTEMP=\"95\"\r\nINTERVAL=\"30\"\r\nANGLE=\"45\"\r\nSPEED=\"120\"\r\n"
        "KEEP=\"10\"\r\nm_BAUD=\"1\"\r\n";
    SParsetMembers members;
    LoadParamDefaults(members, text);
    const char* expected[] = {"10.1.2.3", "9000", "cmnet", "u", "p", "3000",
                              "95", "30", "45", "120", "10"};
    for (std::size_t i = 0; i < PARAM_FIELD_COUNT; ++i)
        EXPECT_EQ(members.*PARAM_FIELDS[i], expected[i]) << i;
    // The twelfth value, m_BAUD's, has no field and must not spill into the members beside the
    // table.
    EXPECT_EQ(members.m_strSSID, "");
    EXPECT_EQ(members.m_strWifiStatus, "");
}

TEST(ParamDefaults, ShortOrDamagedTextLoadsWhatItCan)
{
    struct Case {
        std::string text;
        std::string ip;
        std::string port;
        std::string apn;
    };
    // One byte over the 49 that are kept: the rest up to the closing quote is dropped, so c still
    // lands in the port.
    const std::string fifty(50, 'v');
    const Case cases[] = {
        {"", "-", "-", "-"},
        {"\"a\" \"b\"", "a", "b", "-"},
        {"\"a\" \"b", "a", "-", "-"},        // an unclosed quote ends the values
        {"\"" + fifty + "\"\"c\"", fifty.substr(0, 49), "c", "-"},
        {"\"\"\"x\"", "", "x", "-"},          // an empty value is a value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SParsetMembers members;
        // The dash tells a member left alone from one set to an empty value.
        members.m_strIP = members.m_strPort = members.m_strAPN = "-";
        LoadParamDefaults(members, c.text);
        EXPECT_EQ(members.m_strIP, c.ip);
        EXPECT_EQ(members.m_strPort, c.port);
        EXPECT_EQ(members.m_strAPN, c.apn);
    }
}

}  // namespace
