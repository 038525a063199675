// Entry point of the game: reads the command line; to play, the application object opens the
// main window (full screen, or an 800 x 600 window with --windowed), shows the start screen and
// runs the loop until the window is closed. --class opens the teacher's class view instead,
// --class-summary writes the class summary without a window.
#include "app/CommandLine.h"
#include "app/RunGame.h"
#include "classview/ClassSummary.h"
#include "classview/ClassView.h"

#include <iostream>

int main(int argc, char** argv)
{
    ProgramActions actions;
    actions.play = RunGame;
    actions.classView = [](bool windowed, const std::string& folder) { return RunClassView(windowed, folder); };
    actions.classSummary = [](const std::string& file, const std::string& folder) {
        return RunClassSummary(file, folder, std::cerr);
    };
    return RunCommandLine(argc, argv, std::cout, std::cerr, actions);
}
