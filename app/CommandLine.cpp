/*
 * Turns the argument list into one CommandLine and acts on it. ParseCommandLine walks the
 * arguments once, matching long options against kOptions by exact name or unique prefix. It
 * collects operands only after --class or --class-summary, and the first problem ends the walk
 * with an Error result. RunCommandLine converts argv, prints the help, version or error text, or
 * hands the parsed choice to the matching ProgramActions callback and returns its status.
 */
#include "app/CommandLine.h"

#include "app/Version.h"

#include <array>
#include <ostream>

namespace {

// Printed before every error line and at the head of the version text.
constexpr std::string_view kProgram = "tirlan";

enum class Option { Windowed, Help, Version, Class, ClassSummary };

struct LongOption {
    std::string_view name;
    Option option;
};

constexpr std::array<LongOption, 5> kOptions { {
    { "windowed", Option::Windowed },
    { "help", Option::Help },
    { "version", Option::Version },
    { "class", Option::Class },
    { "class-summary", Option::ClassSummary },
} };

// Every parse error leaves through here, so the other fields stay at their defaults and only
// action and error matter.
CommandLine Failure(std::string message)
{
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = std::move(message);
    return line;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    // Operands after --class (FOLDER) or --class-summary (FILE, then FOLDER).
    std::vector<std::string> operands;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-", anything after "--", or a word not starting with '-' is an operand. It is
        // allowed only once --class or --class-summary has been seen: "tirlan x --class" fails on
        // x.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (line.action != CommandLine::Action::ClassView && line.action != CommandLine::Action::ClassSummary)
                return Failure("unexpected argument '" + std::string(argument) + "'");
            operands.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // No short options exist: "-w" fails naming 'w', and "-wx" names only 'w' as well.
        if (argument[1] != '-')
            return Failure("invalid option -- '" + std::string(argument.substr(1, 1)) + "'");

        // --name or --name=value; a name may be any unambiguous start of an option's name.
        std::string_view name = argument.substr(2);
        const size_t equals = name.find('=');
        const bool hasValue = equals != std::string_view::npos;
        if (hasValue)
            name = name.substr(0, equals);
        const LongOption* found = nullptr;
        int matches = 0;
        // An exact name wins at once and sets the count to 1; otherwise each prefix match counts.
        // "--win" matches only windowed. "--c" matches class and class-summary, so 2 and
        // ambiguous. "--class" is exact and so not ambiguous. "--=x" leaves an empty name, which
        // matches nothing.
        for (const LongOption& candidate : kOptions) {
            if (candidate.name == name) {
                found = &candidate;
                matches = 1;
                break;
            }
            if (!name.empty() && candidate.name.starts_with(name)) {
                found = &candidate;
                ++matches;
            }
        }
        const std::string quoted = "'--" + std::string(name) + "'";
        if (matches == 0)
            return Failure("unrecognized option '" + std::string(argument) + "'");
        if (matches > 1)
            return Failure("option " + quoted + " is ambiguous");
        // Only --class-summary takes a value; "--win=1" fails, and the message names the full
        // option, not the abbreviation typed.
        if (hasValue && found->option != Option::ClassSummary)
            return Failure("option '--" + std::string(found->name) + "' doesn't allow an argument");

        switch (found->option) {
        case Option::Windowed:
            line.windowed = true;
            break;
        case Option::Help:
            // Acted on where it stands, as getopt_long's users do: what follows is not read.
            line.action = CommandLine::Action::Help;
            return line;
        case Option::Version:
            line.action = CommandLine::Action::Version;
            return line;
        case Option::Class:
        case Option::ClassSummary:
            // A second --class or --class-summary fails here, even when the same option is
            // repeated.
            if (line.action != CommandLine::Action::Play)
                return Failure("options '--class' and '--class-summary' exclude each other");
            if (found->option == Option::Class) {
                line.action = CommandLine::Action::ClassView;
                break;
            }
            line.action = CommandLine::Action::ClassSummary;
            // The value after the first '=' is taken. Without one, the next argument is consumed
            // as FILE whatever it looks like, so "--class-summary --windowed" names a file
            // "--windowed".
            if (hasValue) {
                line.summaryFile = std::string(argument.substr(argument.find('=') + 1));
            } else if (i + 1 < arguments.size()) {
                line.summaryFile = std::string(arguments[++i]);
            }
            // Both "--class-summary=" and a trailing "--class-summary" with nothing after it end
            // here.
            if (line.summaryFile.empty())
                return Failure("option '--class-summary' requires an argument");
            break;
        }
    }
    // At most one operand, the folder. For --class-summary the FILE was already consumed above, so
    // the first remaining operand is the folder.
    if (operands.size() > 1)
        return Failure("unexpected argument '" + operands[1] + "'");
    if (!operands.empty())
        line.folder = operands[0];
    return line;
}

std::string UsageText()
{
    return "Usage: tirlan [--windowed]\n"
           "       tirlan --class [--windowed] [FOLDER]\n"
           "       tirlan --class-summary FILE [FOLDER]\n"
           "       tirlan --help | --version\n"
           "\n"
           "  --windowed                play in an 800 x 600 window instead of full screen\n"
           "  --class [FOLDER]          show the whole class live: the teacher's class view of the\n"
           "                            results folder (default: the one the game writes to)\n"
           "  --class-summary FILE [FOLDER]\n"
           "                            write the class summary to FILE as a spreadsheet, no window\n"
           "  --help                    show this help and exit\n"
           "  --version                 show the version and exit\n";
}

std::string HelpText()
{
    return UsageText()
        + "\n"
          "\"00734 Игра «Тирлан»\": a picture puzzle for primary-school lessons. A pupil types a\n"
          "name, watches a spoken instruction and assembles three puzzles with the mouse; the\n"
          "teacher can print the record or save it as a spreadsheet.\n"
          "\n"
          "Keys: F1 repeats the instruction, F12 offers to start again or quit, Ctrl+I shows\n"
          "the credits, Alt+F4 closes the game (the record is saved).\n"
          "\n"
          "Exit status: 0 when the game was closed, 1 when no window could be opened (no\n"
          "display), 2 for a command line that cannot be understood.\n"
          "\n"
          "The manual page, tirlan(6), says where the results go and which environment\n"
          "variables the game reads.\n";
}

std::string VersionText()
{
    return std::string(kProgram) + " " + TIRLAN_VERSION + "\n"
        + "Copyright (C) 2026 The Tirlan developers\n"
          "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
          "This is free software: you are free to change and redistribute it.\n"
          "There is NO WARRANTY, to the extent permitted by law.\n";
}

int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
    const std::function<int(bool windowed)>& play)
{
    // The play-only entry leaves both class actions empty, so --class and --class-summary end in
    // the "cannot do that" message with status 1.
    return RunCommandLine(argc, argv, out, err, ProgramActions { play, {}, {} });
}

int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
    const ProgramActions& actions)
{
    std::vector<std::string_view> arguments;
    // argv[0], the program's name, is skipped.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        out << HelpText() << std::flush;
        // Status 1 when writing to out failed, as seen after the flush.
        return out ? 0 : 1;
    case CommandLine::Action::Version:
        out << VersionText() << std::flush;
        return out ? 0 : 1;
    case CommandLine::Action::Error:
        err << kProgram << ": " << line.error << "\n" << UsageText() << std::flush;
        return kUsageExitStatus;
    case CommandLine::Action::ClassView:
        if (actions.classView)
            return actions.classView(line.windowed, line.folder);
        break;
    case CommandLine::Action::ClassSummary:
        if (actions.classSummary)
            return actions.classSummary(line.summaryFile, line.folder);
        break;
    case CommandLine::Action::Play:
        // The display layer says why when no window can be opened; the status says that it failed.
        return actions.play ? actions.play(line.windowed) : 1;
    }
    // Reached only when a class action was asked for but this caller supplied none.
    err << kProgram << ": this build cannot do that\n" << std::flush;
    return 1;
}
