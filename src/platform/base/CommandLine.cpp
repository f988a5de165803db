/*
 * Puts CLI11 behind a private Impl. Options are bound by reference to the caller's variables,
 * which parse() fills in, so those must live until it returns. One whose option is absent keeps
 * its value, which thus serves as the default.
 */
#include "platform/base/CommandLine.h"

#include <CLI/CLI.hpp>

namespace base {

struct CommandLine::Impl {
    explicit Impl(const std::string& description) : app(description) {}
    CLI::App app;
};

namespace {

// A check without a test leaves the option unrestricted.
void addCheck(CLI::Option* option, CommandLine::Check check) {
    if (check.test) option->check(std::move(check.test), std::move(check.description));
}

}  // namespace

CommandLine::CommandLine(const std::string& description)
    : impl_(std::make_unique<Impl>(description)) {}

// Defined here because destroying Impl needs its complete type.
CommandLine::~CommandLine() = default;

void CommandLine::flag(const std::string& name, bool& to, const std::string& help) {
    impl_->app.add_flag(name, to, help);
}

void CommandLine::option(const std::string& name, std::string& to, const std::string& help,
                         Check check) {
    addCheck(impl_->app.add_option(name, to, help), std::move(check));
}

void CommandLine::option(const std::string& name, std::vector<std::string>& to,
                         const std::string& help, Check check) {
    addCheck(impl_->app.add_option(name, to, help), std::move(check));
}

void CommandLine::option(const std::string& name, int& to, const std::string& help) {
    impl_->app.add_option(name, to, help);
}

void CommandLine::option(const std::string& name, std::size_t& to, const std::string& help) {
    impl_->app.add_option(name, to, help);
}

// A test returns an empty string to accept the value, else the error text.
CommandLine::Check CommandLine::existingFile() {
    return {[](const std::string& value) { return CLI::ExistingFile(value); }, "FILE"};
}

CommandLine::Check CommandLine::existingDirectory() {
    return {[](const std::string& value) { return CLI::ExistingDirectory(value); }, "DIR"};
}

CommandLine::Check CommandLine::oneOf(std::vector<std::string> values) {
    std::string list;
    // Built before `values` is moved into the lambda: "a" and "b" give "{a,b}", used both in the
    // error and as the description.
    for (const auto& allowed : values) list += (list.empty() ? "" : ",") + allowed;
    list = "{" + list + "}";
    return {[values = std::move(values), list](const std::string& value) {
                for (const auto& allowed : values)
                    if (value == allowed) return std::string();
                return value + " not in " + list;
            },
            list};
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
    try {
        impl_->app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help also arrives as a ParseError: exit() prints the text and returns 0
        // for it, non-zero for a real mistake. No value means the program should carry on.
        return impl_->app.exit(error);
    }
    return std::nullopt;
}

}  // namespace base
