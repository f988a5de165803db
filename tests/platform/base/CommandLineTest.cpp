/*
 * Runs a command line parser over flags, strings, lists and numbers, and checks both the bound
 * values and the returned status. A helper builds the parser afresh for each argument list, so no
 * value carries over between calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace {

// Parses `args` (after the program's name) with a command line of each kind of option.
struct Parsed {
    bool fast = false;
    std::string device;
    std::string script;
    std::vector<std::string> faults;
    // Starts at 7 so that an untouched port differs from one explicitly set to 0.
    int port = 7;
    std::size_t count = 0;
    std::optional<int> status;
};

Parsed parse(std::vector<std::string> args) {
    Parsed out;
    base::CommandLine cli("test program");
    cli.flag("--fast", out.fast, "fast");
    cli.option("--device", out.device, "device", base::CommandLine::oneOf({"phone", "tablet"}));
    cli.option("--script", out.script, "script", base::CommandLine::existingFile());
    // A validator returns an error message, or an empty string to accept. Here "=1" is refused
    // because '=' is at position 0, while "a=1" passes.
    cli.option(
        "--fault", out.faults, "fault",
        {[](const std::string& v) { return v.rfind('=', 0) == 0 ? "no name" : std::string(); },
         "NAME=VALUE"});
    cli.option("--port", out.port, "port");
    cli.option("--count", out.count, "count");
    // Inserting shifts the strings, so it must come before their addresses are taken below.
    args.insert(args.begin(), "program");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    out.status = cli.parse(int(argv.size()), argv.data());
    return out;
}

TEST(CommandLine, BindsEachKindOfOptionAndRefusesBadValues) {
    auto none = parse({});
    EXPECT_FALSE(none.status);
    EXPECT_FALSE(none.fast);
    EXPECT_EQ(none.port, 7);

    const std::string script = std::string(std::getenv("CORVANA_HOME")) + "/script.txt";
    // The temporary stream closes at the end of this statement, so the file exists before its path
    // is validated.
    std::ofstream(script) << "quit\n";
    auto all = parse({"--fast", "--device", "tablet", "--script", script, "--fault", "a=1",
                      "--fault", "b=2", "--port", "0", "--count", "20000"});
    EXPECT_FALSE(all.status);
    EXPECT_TRUE(all.fast);
    EXPECT_EQ(all.device, "tablet");
    EXPECT_EQ(all.script, script);
    EXPECT_EQ(all.faults, (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(all.port, 0);
    EXPECT_EQ(all.count, 20000u);

    // An empty status means the program should carry on; help ends it with 0, and a refused
    // argument with a nonzero value.
    EXPECT_EQ(parse({"--help"}).status, 0);
    const std::vector<std::vector<std::string>> refused = {
        {"--device", "watch"}, {"--script", "/no/such/file"}, {"--fault", "=1"},
        {"--port", "eighty"},  {"--count", "many"},           {"--unknown"},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        auto parsed = parse(args);
        ASSERT_TRUE(parsed.status);
        EXPECT_NE(*parsed.status, 0);
    }
}

}  // namespace
