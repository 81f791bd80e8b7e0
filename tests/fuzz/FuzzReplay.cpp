// Replays every fuzz target over its seed corpus and its regression inputs, so
// the ordinary (and the sanitizer) test run keeps each find fixed without
// libFuzzer.

#include "FuzzTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, FuzzBody>& Registry()
{
    // Built on first call, because targets register from static initializers in other source
    // files, whose order relative to this one is unspecified.
    static std::map<std::string, FuzzBody> targets;
    return targets;
}

std::vector<std::string> TargetNames()
{
    std::vector<std::string> names;
    for (const auto& [name, body] : Registry())
        names.push_back(name);
    return names;
}

std::vector<std::filesystem::path> InputsOf(const std::string& target)
{
    std::vector<std::filesystem::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        const std::filesystem::path dir = std::filesystem::path(MARVANE_FUZZ_DIR) / kind / target;
        // A target may lack either folder, such as one with no regressions yet; only finding no
        // file in both fails the test.
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    return files;
}

class FuzzReplay : public testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, EverySeedAndRegressionInputRunsClean)
{
    const auto files = InputsOf(GetParam());
    ASSERT_FALSE(files.empty()) << "no seed corpus for " << GetParam();
    const FuzzBody body = Registry().at(GetParam());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // A broken FUZZ_CHECK aborts the whole process, so this compares only the return value of
        // a body that ran to its end.
        EXPECT_EQ(body(bytes.data(), bytes.size()), 0);
    }
}

// GoogleTest evaluates the name list when it is initialized in main, after the static
// registrations have filled the map. Target names become test names, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(TargetNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

bool RegisterFuzzTarget(const char* name, FuzzBody body)
{
    // On a duplicate name emplace keeps the first body; the result is true either way, there to
    // initialize the macro's static flag.
    Registry().emplace(name, body);
    return true;
}
