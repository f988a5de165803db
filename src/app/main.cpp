// corvana: the workout application on a terminal front end.
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/launch/AppDelegate.h"
#include "platform/base/Clock.h"
#include "platform/base/CommandLine.h"
#include "platform/base/HomeLock.h"
#include "platform/base/Log.h"
#include "platform/base/Memory.h"
#include "platform/base/RunLoop.h"
#include "platform/media/SoundLog.h"
#include "platform/svc/InstalledApplications.h"
#include "platform/svc/TerminalCommands.h"
#include "platform/ui/Application.h"
#include "platform/ui/TerminalFrontEnd.h"

// Fontconfig keeps its configuration and match results for the life of the process; the leak
// checker of sanitizer builds reports them at exit. They are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    base::CommandLine cli(
        "Corvana workouts, driven from the terminal (type help for the commands)");
    bool versionOnly = false;
    bool fast = false;
    std::string scriptPath;
    std::string device;
    cli.flag("--version", versionOnly, "Print the version and exit");
    cli.flag("--fast", fast, "Let `wait` move a manual clock instead of waiting in real time");
    cli.option("--script", scriptPath, "Read the commands from this file instead of the terminal",
               base::CommandLine::existingFile());
    cli.option("--device", device, "The device: phone4 (default), phone35 or tablet",
               base::CommandLine::oneOf({"phone4", "phone35", "tablet"}));
    if (auto status = cli.parse(argc, argv)) return *status;

    if (versionOnly) {
        std::cout << "corvana " << CORVANA_VERSION << std::endl;
        return 0;
    }
    // A later launch touches 260-320 KiB of heap after this point: map it in one go rather than
    // a page fault at a time. Heap mapped and never used costs its zeroing.
    base::memory::populateHeap(320 << 10);
    ::umask(077);  // what the application writes is the user's alone
    // One process per home, and one it can write: else say why and stop.
    auto homeLock = base::files::lockHome();
    if (!homeLock) {
        std::cerr << "corvana: " << homeLock.error().localizedDescription() << std::endl;
        return 1;
    }
    // The transcript is the screen: records below warnings only when asked for.
    if (!std::getenv("CORVANA_LOG_LEVEL")) base::log::setLevel(base::log::Level::Warning);

    if (fast) {
        base::Clock::setCurrent(std::make_shared<base::ManualClock>(base::RealClock().now()));
    }
    base::RunLoop::main();  // the main loop belongs to this thread

    ui::TerminalFrontEnd::Options options;
    options.fast = fast;
    ui::TerminalFrontEnd frontEnd(std::cout, options);
    // Log records are part of the transcript, after the command that caused them.
    base::log::addSink(frontEnd.logSink());
    base::log::Options logOptions = base::log::options();
    logOptions.console = false;
    base::log::configure(logOptions);
    if (!device.empty()) ui::TerminalFrontEnd::applyDevice(device);
    if (!scriptPath.empty()) {
        if (auto loaded = frontEnd.loadScript(scriptPath); !loaded) {
            std::cerr << loaded.error().localizedDescription() << std::endl;
            return 1;
        }
        if (auto applied = frontEnd.applyLeadingDevice(); !applied) {
            std::cerr << applied.error().localizedDescription() << std::endl;
            return 1;
        }
    }

    // Sounds play on the main thread; each shows as a line of the transcript.
    base::Subscription soundObserver = media::SoundLog::shared().addObserver(
        [&frontEnd](const media::SoundLogEntry& entry) { frontEnd.note("\u266a " + entry.what); });

    // Links the application hands to other applications (the store's rating page) show as lines.
    ui::Application::shared().setOpenURLObserver([&frontEnd](const std::string& url, bool opened) {
        frontEnd.note(std::string(opened ? "opened " : "asked to open ") + url);
    });

    // The other applications of this device (CORVANA_INSTALLED_APPS): their links open.
    svc::InstalledApplications::installFromEnvironment();

    svc::registerTerminalCommands();
    AppDelegate::registerClass();
    int status = ui::Application::main(argc, argv, "AppDelegate",
                                       [&frontEnd](ui::Application&) { return frontEnd.run(0); });
    soundObserver.reset();
    return status;
}
