// The command line: what each argument list does, what it prints where, and the exit status.

#include "app/CommandLine.h"
#include "app/Version.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
// `plays` counts calls to the play callback, and `windowed` holds the flag from the last such
// call.
struct Outcome {
    int status { -1 };
    std::string out;
    std::string err;
    int plays { 0 };
    bool windowed { false };
};

// Prepends the program name as argv[0]: {"--windowed"} becomes argc 2, argv {"tirlan",
// "--windowed"}. The play callback answers `playStatus`, so tests can see whether it becomes the
// exit status.
Outcome RunTirlan(std::vector<const char*> arguments, int playStatus = 0)
{
    arguments.insert(arguments.begin(), "tirlan");
    Outcome outcome;
    std::ostringstream out, err;
    outcome.status = RunCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, err,
        [&](bool windowed) {
            ++outcome.plays;
            outcome.windowed = windowed;
            return playStatus;
        });
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// Counts newline characters, so text that lacks a final newline is counted one line short.
size_t Lines(const std::string& text)
{
    size_t n = 0;
    for (const char c : text)
        n += c == '\n';
    return n;
}
} // namespace

TEST(CommandLine, NoArgumentPlaysFullScreenAndWindowedPlaysInAWindow)
{
    struct Case {
        std::vector<const char*> arguments;
        bool windowed;
    };
    // The cases cover an abbreviation ("--win"), a repeated flag, and "--" with nothing after it,
    // which still plays.
    for (const Case& c : { Case { {}, false }, Case { { "--windowed" }, true },
             Case { { "--win" }, true }, Case { { "--windowed", "--windowed" }, true },
             Case { { "--", }, false }, Case { { "--windowed", "--" }, true } }) {
        // Labels failures with the first argument, or "(none)" when there is no argument.
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        const Outcome o = RunTirlan(c.arguments);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.plays, 1);
        EXPECT_EQ(o.windowed, c.windowed);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
    }
}

TEST(CommandLine, HelpAndVersionPrintToStandardOutputAndDoNotPlay)
{
    // Unique prefixes of "--help" act as "--help" itself.
    for (const char* help : { "--help", "--he", "--h" }) {
        SCOPED_TRACE(help);
        const Outcome o = RunTirlan({ help });
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.plays, 0);
        EXPECT_EQ(o.err, "");
        // `rfind` from position 0 tests that the output starts with the usage line.
        EXPECT_EQ(o.out.rfind("Usage: tirlan [--windowed]\n", 0), 0u) << o.out;
        for (const char* part : { "--windowed", "--help", "--version", "800 x 600", "F1", "F12",
                 "Alt+F4", "tirlan(6)", "Игра «Тирлан»" })
            EXPECT_NE(o.out.find(part), std::string::npos) << part;
    }
    const Outcome v = RunTirlan({ "--version" });
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.plays, 0);
    EXPECT_EQ(v.err, "");
    EXPECT_EQ(v.out.substr(0, v.out.find('\n')), std::string("tirlan ") + TIRLAN_VERSION);
    EXPECT_NE(v.out.find("GPL version 3 or later"), std::string::npos);
    // The first of help and version decides; what follows is not read.
    EXPECT_EQ(RunTirlan({ "--version", "--help" }).out, v.out);
    // Status 0 despite "--bogus", because reading stops at "--version".
    EXPECT_EQ(RunTirlan({ "--windowed", "--version", "--bogus" }).status, 0);
    EXPECT_EQ(RunTirlan({ "--help", "--bogus" }).out, RunTirlan({ "--help" }).out);
}

TEST(CommandLine, AnythingElseIsOneErrorLineAndTheUsageOnStandardErrorWithStatusTwo)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* error;
    };
    // "--window=yes" reports the full option name, since the prefix is resolved before its
    // argument is checked. After "--", "--help" is a plain operand.
    for (const Case& c : {
             Case { { "--bogus" }, "tirlan: unrecognized option '--bogus'" },
             Case { { "--windowed", "--bogus" }, "tirlan: unrecognized option '--bogus'" },
             Case { { "--bogus", "--help" }, "tirlan: unrecognized option '--bogus'" },
             Case { { "--window=yes" }, "tirlan: option '--windowed' doesn't allow an argument" },
             Case { { "--help=all" }, "tirlan: option '--help' doesn't allow an argument" },
             Case { { "-w" }, "tirlan: invalid option -- 'w'" },
             Case { { "-h" }, "tirlan: invalid option -- 'h'" },
             Case { { "picture.png" }, "tirlan: unexpected argument 'picture.png'" },
             Case { { "-" }, "tirlan: unexpected argument '-'" },
             Case { { "--", "--help" }, "tirlan: unexpected argument '--help'" },
             Case { { "---" }, "tirlan: unrecognized option '---'" },
         }) {
        SCOPED_TRACE(c.error);
        const Outcome o = RunTirlan(c.arguments);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.plays, 0);
        EXPECT_EQ(o.out, "");
        // Standard error is exactly the one error line, a newline, then the usage text.
        EXPECT_EQ(o.err, std::string(c.error) + "\n" + UsageText());
        EXPECT_EQ(Lines(o.err), 1 + Lines(UsageText()));
    }
    // An empty name is no option's start.
    EXPECT_EQ(ParseCommandLine({ "--=x" }).error, "unrecognized option '--=x'");
}

// Whatever the play callback returns, for example 1, is the program's status unchanged.
TEST(CommandLine, ThePlaysStatusIsTheProgramsStatus)
{
    for (const int status : { 0, 1 }) {
        const Outcome o = RunTirlan({ "--windowed" }, status);
        EXPECT_EQ(o.plays, 1);
        EXPECT_EQ(o.status, status);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
    }
}

// `ParseCommandLine` is called directly, so its errors carry no "tirlan: " prefix;
// `RunCommandLine` adds that prefix, as the "--bogus" cases above show.
TEST(CommandLine, ClassViewAndClassSummaryTakeTheirOperands)
{
    struct Case {
        std::vector<std::string_view> arguments;
        CommandLine::Action action;
        bool windowed;
        std::string file;
        std::string folder;
    };
    using A = CommandLine::Action;
    // `--class` takes an optional folder. `--class-summary` needs a file, either as the next
    // argument or after "=", and the folder may follow. "--class-s" is accepted as a prefix.
    for (const Case& c : {
             Case { { "--class" }, A::ClassView, false, "", "" },
             Case { { "--class", "/srv/класс" }, A::ClassView, false, "", "/srv/класс" },
             Case { { "--windowed", "--class", "dir" }, A::ClassView, true, "", "dir" },
             Case { { "--class", "--", "--dir" }, A::ClassView, false, "", "--dir" },
             Case { { "--class-summary", "out.xls" }, A::ClassSummary, false, "out.xls", "" },
             Case { { "--class-summary=out.xls", "dir" }, A::ClassSummary, false, "out.xls", "dir" },
             Case { { "--class-s", "out.xls", "dir" }, A::ClassSummary, false, "out.xls", "dir" },
         }) {
        SCOPED_TRACE(std::string(c.arguments[0]));
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action) << line.error;
        EXPECT_EQ(line.windowed, c.windowed);
        EXPECT_EQ(line.summaryFile, c.file);
        EXPECT_EQ(line.folder, c.folder);
    }
    // "--clas" matches both long options, so it is ambiguous. An empty "=" value counts as a
    // missing argument.
    for (const auto& [arguments, error] : std::vector<std::pair<std::vector<std::string_view>, std::string>> {
             { { "--clas" }, "option '--clas' is ambiguous" },
             { { "--class-summary" }, "option '--class-summary' requires an argument" },
             { { "--class-summary=" }, "option '--class-summary' requires an argument" },
             { { "--class", "a", "b" }, "unexpected argument 'b'" },
             { { "--class", "--class-summary", "x" }, "options '--class' and '--class-summary' exclude each other" },
             { { "--class=dir" }, "option '--class' doesn't allow an argument" },
             { { "dir", "--class" }, "unexpected argument 'dir'" } })
        EXPECT_EQ(ParseCommandLine(arguments).error, error);

    // Each goes to its own action with what was typed.
    std::string seen;
    // Each action answers its own status (0, 3 or 4), so the return value shows which one ran.
    ProgramActions actions;
    actions.play = [&](bool) { seen = "play"; return 0; };
    actions.classView = [&](bool windowed, const std::string& folder) { seen = "view " + folder + (windowed ? " w" : ""); return 3; };
    actions.classSummary = [&](const std::string& file, const std::string& folder) { seen = "summary " + file + " " + folder; return 4; };
    std::ostringstream out, err;
    const char* view[] = { "tirlan", "--class", "--windowed", "dir" };
    // "--windowed" still applies when it comes after "--class".
    EXPECT_EQ(RunCommandLine(4, view, out, err, actions), 3);
    EXPECT_EQ(seen, "view dir w");
    const char* summary[] = { "tirlan", "--class-summary", "f.xls" };
    EXPECT_EQ(RunCommandLine(3, summary, out, err, actions), 4);
    // With no folder typed, the folder is empty, which leaves the trailing space.
    EXPECT_EQ(seen, "summary f.xls ");
    EXPECT_EQ(err.str(), "");
}
