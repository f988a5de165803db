#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base {

// A program's command-line options: flags and options bound to variables, then one parse that
// prints the help (--help) or what is wrong. The option parser lives in one source file, so that
// programs do not compile it again each.
//
//   base::CommandLine cli("What the program does");
//   cli.flag("--fast", fast, "Wait on a manual clock");
//   cli.option("--device", device, "The device", base::CommandLine::oneOf({"phone", "tablet"}));
//   if (auto status = cli.parse(argc, argv)) return *status;
class CommandLine {
  public:
    // A value's check: `test` gives nothing when the value is fine, else what is wrong with it;
    // the help shows `description` after the option.
    struct Check {
        std::function<std::string(const std::string& value)> test;
        std::string description;
    };

    explicit CommandLine(const std::string& description);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    void flag(const std::string& name, bool& to, const std::string& help);
    void option(const std::string& name, std::string& to, const std::string& help,
                Check check = {});
    void option(const std::string& name, std::vector<std::string>& to, const std::string& help,
                Check check = {});
    void option(const std::string& name, int& to, const std::string& help);
    void option(const std::string& name, std::size_t& to, const std::string& help);

    static Check existingFile();
    static Check existingDirectory();
    static Check oneOf(std::vector<std::string> values);

    // Nothing when the program goes on; else the status it ends with (0 after --help).
    std::optional<int> parse(int argc, char** argv);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace base
