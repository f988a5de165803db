#include <CLI/CLI.hpp>
#include <iostream>

#include "platform/base/RunLoop.h"

int main(int argc, char** argv) {
    CLI::App cli{"Corvana workouts"};
    bool versionOnly = false;
    cli.add_flag("--version", versionOnly, "Print the version and exit");
    CLI11_PARSE(cli, argc, argv);

    std::cout << "corvana " << CORVANA_VERSION << std::endl;
    if (versionOnly) return 0;

    auto& loop = base::RunLoop::main();
    loop.post([&loop] { loop.quit(); });
    loop.run();
    return 0;
}
