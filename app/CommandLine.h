#pragma once
// The program's command line, GNU style: no argument plays full screen; --windowed plays in an
// 800 x 600 window; --help and --version print to standard output and end the program. Long
// options may be shortened to any unambiguous prefix (--win). --class [FOLDER] opens the
// teacher's class view instead of the game; --class-summary FILE [FOLDER] writes the class
// summary to FILE without a window.

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

struct CommandLine {
    enum class Action { Play, Help, Version, Error, ClassView, ClassSummary };
    Action action { Action::Play };
    bool windowed { false };
    // The class's results folder (--class, --class-summary); empty: the game's own.
    std::string folder;
    // The summary file (--class-summary).
    std::string summaryFile;
    // One line naming what was wrong (Action::Error only), without the program's name.
    std::string error;
};

// Exit status of a command line that cannot be understood.
inline constexpr int kUsageExitStatus = 2;

// Reads the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// The synopsis and the options (ends with a newline).
std::string UsageText();
// --help: what the program is, the usage, the keys and where to read more.
std::string HelpText();
// --version: name, version, copyright and licence, in the GNU form.
std::string VersionText();

// The whole entry: reads argv, prints help, version or an error (the error line and the usage
// on `err`, status 2), or calls `play(windowed)` and answers its status (1: no window).
int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
    const std::function<int(bool windowed)>& play);

// What the program can be asked to do.
struct ProgramActions {
    std::function<int(bool windowed)> play;
    // The class view of `folder` (empty: the game's results folder).
    std::function<int(bool windowed, const std::string& folder)> classView;
    // The summary of `folder` written to `file`.
    std::function<int(const std::string& file, const std::string& folder)> classSummary;
};
int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
    const ProgramActions& actions);
