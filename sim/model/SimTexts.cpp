/*
 * Builds the texts the simulated terminal sends and takes apart the comma-separated sentences it
 * receives. BuildSimReply joins a tag and its fields and has Sentence add the frame and checksum,
 * with the chosen fault worked in; SplitSetFields and StoreFields go the other way, from a
 * sentence to stored values. The numbered lines depend only on their arguments, so the same index
 * gives the same bytes in every run.
 */
#include "sim/model/SimTexts.h"

#include "sim/model/SimWire.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t OVERLONG_REPLY = 300;  // "$" through LF; the PC drops anything over 256 up to CR

std::string Sentence(const std::string& body, SimReplyFault fault)
{
    if (fault == SimReplyFault::MissingStar)
        return "$" + body + "\r\n";
    uint8_t checksum = sim_wire::SentenceChecksum(body);
    // XOR with a nonzero constant changes every possible checksum, so the digits sent can never
    // match by chance.
    if (fault == SimReplyFault::WrongChecksum)
        checksum ^= 0x55;
    // Six bytes hold "*", two hex digits, CR, LF and the terminating zero.
    char tail[6];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", checksum);
    return "$" + body + tail;
}

// Appends whole lines until the text is longer than `size`, so it may overshoot by up to one line.
// `line` must not be empty, or the loop would not end.
std::string RepeatLinesPast(std::string text, std::string_view line, std::size_t size)
{
    while (text.size() <= size)
        text += line;
    return text;
}

}  // namespace

std::string BuildSimReply(std::string_view tag, const std::vector<std::string>& fields, SimReplyFault fault)
{
    std::string body(tag);
    for (const std::string& field : fields)
        body += "," + field;
    if (fault == SimReplyFault::Overlong) {
        // 294 body bytes plus "$", "*HH" and CR LF make 300. A body already that long gets only
        // the extra comma.
        const std::size_t bodyTarget = OVERLONG_REPLY - 6;  // less "$", "*HH", CR LF
        body += ",";
        if (body.size() < bodyTarget)
            body.append(bodyTarget - body.size(), 'X');
    }
    return Sentence(body, fault);
}

// "TAG,a,,b*5C" gives "a", "" and "b": the tag is dropped and empty fields are kept, so positions
// stay aligned for StoreFields. Without a comma the result is empty. The checksum digits are cut
// off, not checked.
std::vector<std::string> SplitSetFields(std::string_view sentence)
{
    std::vector<std::string> fields;
    const std::size_t firstComma = sentence.find(',');
    if (firstComma == std::string_view::npos)
        return fields;
    std::string_view rest = sentence.substr(firstComma + 1);
    rest = rest.substr(0, rest.find('*'));
    for (;;) {
        const std::size_t comma = rest.find(',');
        fields.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        rest.remove_prefix(comma + 1);
    }
}

// Surplus fields are ignored, and values without a matching field keep their old content.
void StoreFields(const std::vector<std::string>& fields, const std::vector<std::string*>& values)
{
    const std::size_t n = std::min(fields.size(), values.size());
    for (std::size_t k = 0; k < n; ++k)
        *values[k] = fields[k];
}

std::string SimBootText(bool withRestartMark)
{
    const std::string head = "\r\nMARVANE TERMINAL BOOTLOADER\r\nFLASH CHECK OK\r\n";
    if (withRestartMark)
        return head + "BOOT V32\r\n";
    // Longer than the PC's 3001-byte allowance for the mark.
    return RepeatLinesPast(head, "BOOTLOADER WAITING FOR HOST, APPLICATION KEPT\r\n", 3200);
}

std::string SimReadyText(bool withReadyMark)
{
    const std::string head = "UPDATE MODE\r\n";
    if (withReadyMark)
        return head + "SEND FILE..:";
    // Longer than the PC's 101-byte allowance for the mark.
    return RepeatLinesPast(head, "FLASH ERASED, WAITING FOR HOST\r\n", 160);
}

std::string SimProductionTestText()
{
    return "PECU005 TEST START\r\nGPS OK\r\nGSM OK\r\nCAN OK\r\nFLASH OK\r\nPECU005 TEST PASS\r\n";
}

// A status line may be on its way when "reboot" arrives; with no "32" in it
// the PC cannot take it for the restart mark.
std::string SimStatusLine(std::size_t tick)
{
    // Counts up to the next number without "32": 32 becomes 33, 1320 becomes 1330 and 3200 becomes
    // 3300. The temperature needs no such step, as it stays between 80 and 99.
    auto withoutMark = [](std::size_t value) {
        while (std::to_string(value).find("32") != std::string::npos)
            ++value;
        return value;
    };
    char line[96];
    std::snprintf(line, sizeof line, "GPS:A,22.5431N,114.0579E SPD:%03zu RPM:%04zu T:%03zu\r\n",
                  withoutMark((tick * 7) % 121), withoutMark(800 + (tick * 137) % 3000), 80 + tick % 20);
    return line;
}

std::vector<std::string> SimLoadLines(std::size_t count)
{
    std::vector<std::string> lines;
    // The end line is part of the count: 20 gives 19 numbered lines and the end line, while 0 and
    // 1 both give the end line alone.
    for (std::size_t i = 1; i < count; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "LOG %04zu SPD:%03zu RPM:%04zu T:%03zu ACC:ON\r\n", i,
                      (i * 7) % 121, 800 + (i * 137) % 3000, 80 + i % 20);
        lines.emplace_back(line);
    }
    lines.emplace_back("LOG END Z\r\n");
    return lines;
}

std::string SimStreamLine(std::size_t index, std::size_t length)
{
    static constexpr std::string_view FILLER = "abcdefghijklmnopqrstuvwxy0123456789-";
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "L%07zu ", index);
    std::string body = prefix;
    // For length 80 the body is 78 bytes: the 9-byte prefix, as long as the index has at most
    // seven digits, and 69 of filler. Lengths below 2 still give CR LF.
    const std::size_t bodyLength = length > 2 ? length - 2 : 0;
    for (std::size_t i = 0; body.size() < bodyLength; ++i)
        body += FILLER[i % FILLER.size()];
    // Cuts the prefix when the line is too short for it: length 5 at index 0 leaves "L00" before
    // CR LF.
    body.resize(bodyLength);
    return body + "\r\n";
}
