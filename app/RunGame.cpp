#include "app/RunGame.h"

#include "app/App.h"
#include "sound/ProgramSound.h"
#include "platform/AudioDevice.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/TerminationSignals.h"
#include "results/RecordWorker.h"
#include "sound/SoundSystem.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

int RunGame(bool windowed)
{
    // Before any thread starts: logout, shutdown and Ctrl+C end the program as its own close
    // does, with the record saved, instead of killing it. Their watcher starts once the window
    // is open (the process opens it with one thread); a signal that comes before waits for it.
    TerminationSignals sessionEnd([](int) { PostWindowMessage(App::EndSessionMessage(), 0, 0); });
    App* app = App::Instance(L"00734 Игра «Тирлан»", windowed);
    if (app->mainWindow == nullptr) {
        App::ReleaseInstance();
        return 1;
    }
    sessionEnd.Start();
    {
        // The sound system lives while the window does; it stops its streams before the
        // window's timers go.
        auto sound = std::make_unique<CSoundSystem>();
        sound->SetResourceLookup([](uint16_t id) { return FindNumberedResource(id); });
        sound->InitializeSound();
        SetProgramSound(sound.get());
        app->ShowStartScreen();
        IMWindow::Run(app->mainWindow);
        // The screens go before the sounds they hold ids of.
        SetProgramSound(nullptr);
        sound.reset();
    }
    App::ReleaseInstance();
    // A record worker stuck in the results folder (a network folder that hangs) must not hold
    // the end of the session: its rows are in the journal, and nothing else is left to do.
    if (RecordWorker::AnyLeftBehind()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
