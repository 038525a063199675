// Entry point of the game: reads the command line; to play, the application object opens the
// main window (full screen, or an 800 x 600 window with --windowed), shows the start screen and
// runs the loop until the window is closed.
#include "app/CommandLine.h"
#include "app/RunGame.h"

#include <iostream>

int main(int argc, char** argv) { return RunCommandLine(argc, argv, std::cout, std::cerr, RunGame); }
