/*
 * Gives trace files to the trace show command and checks its explanation as text, as JSON and by
 * exit code. One trace is built record by record with chosen times, so that masking, resends and
 * turnaround figures are known beforehand; others are cut short, hold bad hex or cannot be read,
 * and the last two are recorded by the tool itself against the simulator. Document parses the JSON
 * output and Problems holds it against the command's schema before the single values are compared.
 */
#include "tests/cli/CliProcess.h"
#include "tests/cli/JsonSchema.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempDir.h"
#include "tests/trace/TraceText.h"

#include "sim/TerminalSimulator.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
using Strings = std::vector<std::string>;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Parses the whole standard output, so a stray line beside the JSON counts as an error. A failure
// is recorded without ending the test; the caller then gets an empty object, whose values read as
// missing.
QJsonObject Document(const SCliResult& result)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(result.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out << result.err;
    return document.object();
}

// Gives one line for each schema problem. An empty result means that the document fits, so callers
// compare it with an empty string and see the problems on failure.
std::string Problems(const QJsonObject& document)
{
    std::string text;
    for (const std::string& problem : SchemaProblems(document, DocumentSchema("trace show")))
        text += problem + "\n";
    return text;
}

// A parameter read with the password masked, an update with one NAK, and a
// status line in GBK with an escape byte in it.
std::string Exchange()
{
    const std::string report = Sentence("PTER002,10.0.0.1,9000,cmnet,user,secret,4000,80,30,45,120,10");
    // The six offsets from here on tell the trace builder which bytes to mask. find takes the
    // first match, so no earlier field may contain the same letters.
    const std::size_t password = report.find("secret");
    std::set<std::size_t> masked;
    for (std::size_t i = password; i < password + 6; ++i)
        masked.insert(i);
    // The first argument is a time in microseconds. Block 1 goes out at 60000 and gets its NAK at
    // 72000, 12 ms later; the repeat at 73000 gets its ACK at 81000, 8 ms later. From 84000 to
    // 2000000 nothing is recorded, which gives the pause of 1.916 s.
    return CTraceText()
        .Note(0, "open /dev/ttyUSB0 115200 8N1")
        .Note(1, "state RX_PTER_REPLY")
        .Note(2, "purge in=0 out=0")
        .Data(10, '>', "$PTER001,0*23\r\n")
        .Data(20000, '<', report, masked)
        .Note(20001, "masked 6 bytes password")
        .Note(20002, "state RX_MONITOR")
        .Data(30000, '<', "\xce\xc2\xb6\xc8:080 \x1b[2J\r\n")
        .Data(40000, '>', "reboot\r")
        .Data(50000, '<', "32..:\x15")
        .Data(60000, '>', Block(1, "image"))
        .Data(72000, '<', "\x15")
        .Data(73000, '>', Block(1, "image"))
        .Data(81000, '<', "\x06")
        .Data(82000, '>', "\x04")
        .Data(83000, '<', "\x06")
        .Data(84000, '>', "\x04")
        .Note(2000000, "close")
        .Note(2000001, "end")
        .Text();
}

TEST(CliTraceShowTest, TraceShowExplainsTheExchangeAsTextAndAsJson)
{
    CTempDir dir;
    const std::string path = (dir.Path() / "bench.trace").string();
    WriteBytes(path, Exchange());

    const SCliResult text = RunCli({"trace", "show", path});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.err, "");
    for (const char* line : {
             "trace of marvane-cli 1.0.0; times in zone +0800 CST\n",
             "     5  04:41:20.000010  >  PTER001 parameter request, checksum 23 as the fixed request text has it",
             "  <  PTER002 parameter report, checksum not checked: masked bytes\n",
             " 5 Password: ******** (6 bytes, masked)\n",
             " 3 APN: cmnet\n",
             // GBK decoded, the escape byte in its shown form.
             "  <  text: 温度:080 \\x1b[2J\n",
             "  <  ready mark \"..:\"",
             "  >  block 1 again, after a NAK, number byte 01, check ok\n",
             "  <  ACK for block 1, 8.000 ms after it was written\n",
             "     1.916 s without a record\n",
             "summary: 1 blocks, 1 resent; 0 time-outs; turnaround median 8.000 ms, p99 12.000 ms (2 answers); ",
             "; 2.000 s from the first record to the last\nthe trace ends with its end record\n",
         }) {
        EXPECT_TRUE(Contains(text.out, line)) << line << "\n" << text.out;
    }
    EXPECT_FALSE(Contains(text.out, "secret")) << text.out;

    const SCliResult json = RunCli({"trace", "show", path, "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject document = Document(json);
    EXPECT_EQ(Problems(document), "") << json.out;
    // The default of -1 matters: a missing exit_code would otherwise read as 0 and pass for
    // success.
    EXPECT_EQ(document.value("exit_code").toInt(-1), 0);
    EXPECT_EQ(document.value("program").toString(), "marvane-cli");
    EXPECT_EQ(document.value("zone").toString(), "+0800 CST");
    const QJsonObject summary = document.value("summary").toObject();
    EXPECT_EQ(summary.value("blocks").toInt(), 1);
    EXPECT_EQ(summary.value("resends").toInt(), 1);
    EXPECT_EQ(summary.value("turnaround_median_ms").toDouble(), 8.0);
    EXPECT_EQ(summary.value("turnaround_p99_ms").toDouble(), 12.0);
    EXPECT_TRUE(summary.value("ended").toBool());
    // The same events as the text, one object each.
    const QJsonArray events = document.value("events").toArray();
    QJsonObject report, status;
    for (const QJsonValue& event : events) {
        if (event.toObject().value("name") == "PTER002")
            report = event.toObject();
        if (event.toObject().value("kind") == "text" && status.isEmpty())
            status = event.toObject();
    }
    EXPECT_EQ(report.value("direction").toString(), "read");
    EXPECT_EQ(report.value("check").toString(), "masked");
    const QJsonArray fields = report.value("fields").toArray();
    // Stops the test before the index accesses if fields are missing. Indexes count from 0: the
    // APN at 2 and the password at 4 are fields 3 and 5 in the text form.
    ASSERT_EQ(fields.size(), 11);
    EXPECT_EQ(fields[2].toObject().value("name").toString(), "APN");
    EXPECT_EQ(fields[2].toObject().value("value").toString(), "cmnet");
    // A masked value is null and carries a flag, so a reader can tell it from an empty field.
    EXPECT_TRUE(fields[4].toObject().value("value").isNull());
    EXPECT_TRUE(fields[4].toObject().value("masked").toBool());
    // The terminal's exact text, its escape byte a JSON escape.
    EXPECT_EQ(status.value("text").toString(), QString::fromUtf8("text: 温度:080 \x1b[2J"));
    EXPECT_TRUE(Contains(json.out, "\\u001b[2J")) << json.out;
}

// A damaged trace is explained as far as it goes, then exit 19 names the
// line; a file that cannot be read is 13. Both give their document.
TEST(CliTraceShowTest, DamagedAndUnreadableTracesEndWithTheirCodes)
{
    CTempDir dir;
    const auto file = [&](const char* name, const std::string& bytes) {
        const std::string path = (dir.Path() / name).string();
        WriteBytes(path, bytes);
        return path;
    };
    const std::string good = Exchange();
    const std::string cut = file("cut.trace", good.substr(0, good.size() - 5));
    const std::string badHex =
        file("hex.trace", CTraceText().Note(0, "open /dev/ttyUSB0 115200 8N1").Data(10, '>', "ver\r").Text() +
                              CTraceText::Stamp(20) + " < 56 qq                                            |V.|\n");
    // Cut in its last record ("end"): every event but that one.
    const int goodEvents =
        static_cast<int>(Document(RunCli({"trace", "show", "--json", file("good.trace", good)}))
                             .value("events")
                             .toArray()
                             .size());
    // Opening a FIFO for reading normally blocks until a writer comes. This case therefore also
    // shows that the command refuses the file by its type and does not hang.
    const std::string fifo = (dir.Path() / "fifo.trace").string();
    MakeHostileFile(EHostileFile::Fifo, fifo, 0);
    const struct {
        const char* what;
        std::string path;
        int code;
        const char* message;
        int damagedLine;  // 0: none
        int events;       // -1: no summary
    } cases[] = {
        {"the last line cut", cut, 19, ": line 40: cut short: the last line has no line end", 40, goodEvents - 1},
        {"bad hex", badHex, 19, ": line 4: bad hex \"qq\" at column 33", 4, 2},
        {"no such file", (dir.Path() / "none.trace").string(), 13, "cannot read trace", 0, -1},
        {"a folder", dir.Path().string(), 13, "Is a directory", 0, -1},
        {"a FIFO without a writer", fifo, 13, "not a regular file", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SCliResult text = RunCli({"trace", "show", c.path});
        EXPECT_EQ(text.exitCode, c.code) << text.err;
        EXPECT_TRUE(text.err.starts_with("marvane-cli: ")) << text.err;
        EXPECT_TRUE(Contains(text.err, c.message)) << text.err;
        // A damaged trace still gets a summary of the part before the damage; an unreadable one
        // has none, which events -1 stands for.
        EXPECT_EQ(Contains(text.out, "\nsummary: "), c.events >= 0) << text.out;
        EXPECT_EQ(Contains(text.out, "\ndamaged at line " + std::to_string(c.damagedLine) + ": "), c.damagedLine > 0)
            << text.out;

        const SCliResult json = RunCli({"trace", "show", "--json", c.path});
        EXPECT_EQ(json.exitCode, c.code);
        // --json changes standard output; the message on standard error must stay the same.
        EXPECT_EQ(json.err, text.err);
        const QJsonObject document = Document(json);
        EXPECT_EQ(Problems(document), "") << json.out;
        EXPECT_EQ(document.value("exit_code").toInt(), c.code);
        EXPECT_TRUE(Contains(document.value("result").toString().toStdString(), c.message));
        // Without damage the value is null: toObject gives an empty object and its missing line
        // reads as 0, the damagedLine of those rows.
        EXPECT_EQ(document.value("damage").toObject().value("line").toInt(), c.damagedLine);
        EXPECT_EQ(document.value("summary").isNull(), c.events < 0);
        if (c.events >= 0) {
            EXPECT_EQ(document.value("events").toArray().size(), c.events);
        }
    }
}

// What the tool records, the tool reads: a parameter set and an update with a
// rejected block, recorded against the simulator, explained without damage
// and with every unit named.
TEST(CliTraceShowTest, ATraceTheToolRecordedIsExplainedWhole)
{
    CTempDir dir;
    CTerminalSimulator sim;
    const std::string port = sim.Start();
    // The simulator's refusal falls on block 2: the 300 bytes travel as block 1, block 2, block 2
    // again and block 3, hence the 3 blocks and 1 resend expected below.
    sim.Set(&SSimSettings::nakEvery, 2);
    const std::string image = (dir.Path() / "image.bin").string();
    WriteBytes(image, std::string(300, 'i'));
    const std::string setTrace = (dir.Path() / "set.trace").string();
    const std::string updateTrace = (dir.Path() / "update.trace").string();
    ASSERT_EQ(RunCli({"params", "set", "-p", port, "--rpm", "4000", "--password", "hunter2", "--trace", setTrace})
                  .exitCode,
              0);
    ASSERT_EQ(RunCli({"flash", "-p", port, "--trace", updateTrace, image}).exitCode, 0);

    const struct {
        std::string path;
        int blocks, resends;
        Strings names;  // in this order among the events
    } cases[] = {
        {setTrace, 0, 0, {"open", "PTER001", "PTER002", "PTER003", "PTER004", "close", "end"}},
        {updateTrace, 3, 1,
         {"open", "restart request", "restart mark", "02", "ready mark", "NAK", "block", "ACK", "block", "NAK",
          "block", "ACK", "block", "ACK", "EOT", "ACK", "EOT", "end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const SCliResult json = RunCli({"trace", "show", "--json", c.path});
        ASSERT_EQ(json.exitCode, 0) << json.err;
        const QJsonObject document = Document(json);
        EXPECT_EQ(Problems(document), "");
        EXPECT_TRUE(document.value("damage").isNull());
        const QJsonObject summary = document.value("summary").toObject();
        EXPECT_EQ(summary.value("blocks").toInt(), c.blocks);
        EXPECT_EQ(summary.value("resends").toInt(), c.resends);
        EXPECT_TRUE(summary.value("ended").toBool());
        Strings names;
        for (const QJsonValue& event : document.value("events").toArray()) {
            const QJsonObject object = event.toObject();
            // No event may be left as plain bytes and no check may be bad. The names are collected
            // for the order check that follows.
            EXPECT_NE(object.value("kind").toString(), "bytes") << object.value("text").toString().toStdString();
            EXPECT_NE(object.value("check").toString(), "bad") << object.value("text").toString().toStdString();
            names.push_back(object.value("name").toString().toStdString());
        }
        // Walks both lists once. After a hit the position moves on, so two blocks in the list need
        // two block events. On a miss it runs to the end, and the size test keeps the remaining
        // names in range.
        std::size_t at = 0;
        for (const std::string& name : c.names) {
            while (at < names.size() && names[at] != name)
                ++at;
            EXPECT_LT(at, names.size()) << "no " << name << " in order";
            ++at;
        }
        EXPECT_FALSE(Contains(RunCli({"trace", "show", c.path}).out, "hunter2"));
    }
}
}  // namespace
