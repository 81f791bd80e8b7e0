/*
 * Checks which field values CheckFieldValue accepts, how it words a refusal, and that a secret
 * stays out of that wording. The cases look their fields up in the same tables that the set
 * commands are described by, and the last test compares those tables with the hand-written
 * synopsis and details from ParamCommands. A refusal arrives as a CCliError, so each test of a bad
 * value has to handle both the throwing and the returning path.
 */
#include "cli/CliCommands.h"
#include "cli/CliError.h"
#include "cli/FieldValueCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Compares the option's text, not its pointer, and returns a reference into the table itself. The
// option must be one the table holds, because the search result is dereferenced directly.
const SParamField& Field(const char* option)
{
    return *std::find_if(PARAM_FIELD_TABLE.begin(), PARAM_FIELD_TABLE.end(),
                         [&](const SParamField& field) { return std::string(field.option) == option; });
}

TEST(FieldValueCheck, NumbersAreWholeAndWithinTheirRangeTextsCarryNoFramingByte)
{
    struct Case {
        const char* option;
        std::string value;
        const char* refusal;  // empty: accepted
    };
    // The expected texts also fix the order of the checks: "1,0" for a numeric field is refused
    // for its comma, not for being no whole number. The twenty nines exceed 64 bits and must still
    // be reported as out of range. The value with a NUL is built with an explicit length of 4,
    // since a plain literal would end before that byte.
    const Case cases[] = {
        {"rpm", "2000", ""},
        {"rpm", "1000", ""},
        {"rpm", "15000", ""},
        {"rpm", "02000", ""},
        {"rpm", "2000abc", "--x must be a whole number, not \"2000abc\""},
        {"rpm", "+2000", "must be a whole number"},
        {"rpm", "1000.5", "must be a whole number"},
        {"rpm", " 2000", "must be a whole number"},
        {"rpm", "2000 ", "must be a whole number"},
        {"rpm", "-", "must be a whole number"},
        {"rpm", "", "must be a whole number"},
        {"rpm", "999", "--x 999: RPM Please Set to：1000~15000"},
        {"rpm", "99999999999999999999", "RPM Please Set to：1000~15000"},
        {"temperature", "-1", "Temperature Please Set to：0~150"},
        {"temperature", "0", ""},
        {"interval", "1001", "Upload interval Please Set to：5~1000"},
        {"angle", "4", "Turning Angle Please Set to：5~300"},
        // Without a range: any whole number, or empty as the terminal may hold it.
        {"over-speed", "-5", ""},
        {"over-speed", "", ""},
        {"over-speed-time", "10s", "must be a whole number"},
        {"over-speed-time", "1,0", "--x must not contain the character ,"},
        // Texts take anything but the framing bytes and the other control bytes.
        {"user", "", ""},
        {"user", "name with blanks; #!~\x80", ""},
        {"user", "tab\tname", "--x must not contain the character \\x09 (a set sentence cannot carry it)"},
        {"password", "\x1b]52;c;aGk=\x07", "must not contain the character \\x1b"},
        {"ip", std::string("nul\0", 4), "must not contain the character \\x00"},
        {"apn", "del\x7f", "must not contain the character \\x7f"},
        {"user", "a,b", "--x must not contain the character , (a set sentence cannot carry it)"},
        {"apn", "cm*net", "must not contain the character *"},
        {"ip", "$PTER004", "must not contain the character $"},
        {"server-port", "90\r", "must not contain the character \\r"},
        {"password", "p\nw", "must not contain the character \\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " \"" + c.value + "\"");
        try {
            // The name passed here is no field's option, so finding it in the messages shows that
            // they quote the caller's name for the value.
            CheckFieldValue(Field(c.option), c.value, "--x");
            EXPECT_STREQ(c.refusal, "") << "accepted";
        } catch (const CCliError& error) {
            EXPECT_EQ(error.Code(), ECliExit::ValueRefused);
            const std::string message = error.what();
            // Needed beside the search below: an empty refusal is found in every string, so a
            // value that should be accepted would otherwise pass although it was refused.
            EXPECT_NE(*c.refusal, '\0') << message;
            EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
            EXPECT_TRUE(message.ends_with("; nothing was sent")) << message;
        }
    }
}

TEST(FieldValueCheck, ASecretIsNeverQuoted)
{
    try {
        // The trailing comma forces the refusal; without it there would be no message to inspect.
        // The field is picked by position, so a reordering of the table must be followed here.
        CheckFieldValue(WIFI_FIELD_TABLE[1], "hunter2,", "--password-stdin");
        // Without this, a call that returns normally would run no expectation and the test would
        // pass.
        ADD_FAILURE() << "accepted";
    } catch (const CCliError& error) {
        EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos) << error.what();
        EXPECT_TRUE(std::string(error.what()).starts_with("--password-stdin ")) << error.what();
    }
}

}  // namespace

namespace {

// The set commands' synopsis and help are written out by hand; the options and
// ranges they name must be the field tables' own.
TEST(FieldValueCheck, SetCommandsHelpNamesEveryOptionAndRangeOfTheTables)
{
    const std::vector<SCliCommand> commands = ParamCommands();
    // Returns a copy of the command, and the name must be one that ParamCommands lists.
    const auto command = [&](const char* name) {
        return *std::find_if(commands.begin(), commands.end(),
                             [&](const SCliCommand& c) { return c.name == name; });
    };
    const std::pair<const char*, std::span<const SParamField>> sets[] = {
        {"params set", PARAM_FIELD_TABLE}, {"wifi set", WIFI_FIELD_TABLE}};
    for (const auto& [name, fields] : sets) {
        const SCliCommand set = command(name);
        for (const SParamField& field : fields) {
            // The blank after the option ends the match: "[--over-speed " is not found in
            // "[--over-speed-time ", so the longer option cannot stand in for the shorter one.
            // With a range the text goes on to, for example, "--rpm 1000~15000".
            const std::string option = std::string("--") + field.option + " ";
            EXPECT_NE(set.synopsis.find("[" + option), std::string::npos) << name << " " << option;
            if (!field.range)
                continue;
            // The help breaks its lines between the ranges, never inside one.
            const std::string range = option + std::to_string(field.range->min) + "~" +
                                      std::to_string(field.range->max);
            EXPECT_NE(set.details.find(range), std::string::npos) << name << " " << range;
        }
    }
}

}  // namespace
