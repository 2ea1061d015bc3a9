/*
 * Turns the command line into options, then into a mode and a plan for the run. Parsing stops at
 * the first argument it cannot accept and returns the reason instead of options. The mode is
 * settled before a backend is chosen, and the plan after it, because the defaults depend on
 * whether a window opened.
 */
#include "app/play/Options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace play {

namespace {

// A whole number of 0 or more, nothing after it.
std::optional<long long> count(const std::string& text) {
    // strtoll would accept a leading sign, so it is refused here.
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Text left over fails the whole value: "12x" stops at the x and is refused.
    if (errno != 0 || !end || *end) return std::nullopt;
    return value;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    auto failed = [](std::string why) { return ParsedOptions{std::nullopt, std::move(why)}; };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        const bool takesValue = flag == "--frames" || flag == "--levels" || flag == "--shot";
        // Checked before the index moves on, which keeps each ++i below inside the list. The next
        // argument is taken as the value whatever it is, so "--shot --bot" names a file "--bot".
        if (takesValue && i + 1 >= arguments.size()) return failed(flag + " needs a value");
        if (flag == "--frames" || flag == "--levels") {
            std::optional<long long> n = count(arguments[++i]);
            // Zero frames is accepted but zero levels is not; in a RunPlan 0 levels means no
            // limit.
            if (!n || (flag == "--levels" && *n < 1))
                return failed(flag + " takes a whole number" + (flag == "--levels" ? " of 1 or more" : "") + ", not \"" +
                              arguments[i] + "\"");
            (flag == "--frames" ? options.frames : options.levels) = *n;
        } else if (flag == "--shot") {
            options.shot = arguments[++i];
            if (options.shot.empty()) return failed("--shot needs a file name");
        } else if (flag == "--bot") {
            options.bot = true;
        } else if (flag == "--window" || flag == "--headless") {
            const Mode asked = flag == "--window" ? Mode::Window : Mode::Headless;
            // Repeating the same flag is fine; only the opposite one is an error.
            if (options.mode != Mode::Automatic && options.mode != asked) return failed("--window and --headless exclude each other");
            options.mode = asked;
        } else if (flag == "--perf") {
            options.perf = true;
        } else if (flag == "--help" || flag == "-h") {
            // Parsing goes on after this, so a bad argument later still fails the command line.
            options.help = true;
        } else {
            return failed("unknown argument \"" + flag + "\"");
        }
    }
    // Tested after the loop so that the order of the two flags does not matter.
    if (!options.shot.empty() && options.mode == Mode::Headless) return failed("--shot needs the window; headless no frame is drawn");
    return {options, {}};
}

// The 3 levels are written out in this text twice and have to follow kDefaultHeadlessLevels when
// it changes.
std::string helpText() {
    return "usage: play [--window | --headless] [--bot] [--levels N] [--frames N] [--perf] [--shot FILE]\n"
           "\n"
           "Runs the game: in a window where a display is, headless otherwise. Headless with no flags\n"
           "the bot plays 3 levels and prints a line for each; in a window the player plays until the\n"
           "window is closed.\n"
           "\n"
           "  --window       open a window, or fail when none opens\n"
           "  --headless     never open a window\n"
           "  --bot          the bot plays (in the window until it is closed, headless 3 levels)\n"
           "  --levels N     the bot plays N levels (headless unless --bot or --window is given)\n"
           "  --frames N     stop after N frames; alone, boots the game, runs N frames and prints\n"
           "                 the start-up summary\n"
           "  --perf         the performance overlay, and its figures and the frame rate at the end\n"
           "  --shot FILE    write the last frame the window drew as a PNG to FILE at the end\n"
           "  --help, -h     this text\n"
           "\n"
           "Exit status: 0 when the run did what was asked (or the game was quit), 1 when it did not,\n"
           "2 for a command line it does not understand.\n";
}

Mode effectiveMode(const Options& options) {
    // A shot needs the window, so it keeps the levels where a display is.
    if (options.levels && !options.bot && options.mode == Mode::Automatic && options.shot.empty()) return Mode::Headless;
    // "--levels 5" alone gives Headless, while "--levels 5 --bot" stays Automatic and opens a
    // window where it can.
    return options.mode;
}

RunPlan planRun(const Options& options, bool window) {
    RunPlan plan;
    plan.frames = options.frames;
    if (options.levels) {
        plan.bot = true;
        // Capped before the cast so that the count fits an int: 5,000,000 becomes 1,000,000.
        plan.levels = static_cast<int>(std::min<long long>(*options.levels, 1'000'000));
    } else if (options.bot || (!window && !options.frames)) {
        plan.bot = true;
        // Headless, no flags give 3 levels, and so does --bot, whereas --frames alone leaves the
        // bot off. In a window --bot gets 0 and plays on.
        plan.levels = window ? 0 : kDefaultHeadlessLevels;
    }
    return plan;
}

}  // namespace play
