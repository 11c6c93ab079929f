#include "desktop/RevealFolder.h"

#include "files/UserFiles.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn_file_actions_addclosefrom_np and POSIX_SPAWN_SETSID.
#if ! (defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34)))
 #error "The desktop opener needs glibc 2.34 or later."
#endif

extern char** environ;

namespace vorrels::desktop
{
namespace
{
void tell (RevealDone done, juce::Result result)
{
    if (done == nullptr)
        return;

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return; // the application is going: nobody is left to tell

    juce::MessageManager::callAsync ([done = std::move (done), result] { done (result); });
}

juce::Result outcome (const juce::String& program, int status)
{
    if (WIFEXITED (status))
    {
        if (WEXITSTATUS (status) == 0)
            return juce::Result::ok();

        return juce::Result::fail (program + " found no way to show it (exit code "
                                   + juce::String (WEXITSTATUS (status)) + ").");
    }

    if (WIFSIGNALED (status))
        return juce::Result::fail (program + " was ended by signal " + juce::String (WTERMSIG (status)) + ".");

    return juce::Result::fail (program + " ended in an unknown way.");
}
} // namespace

void openWithDesktop (const juce::File& folder, RevealDone done, const juce::String& program)
{
    const auto programName = program.toStdString();
    const auto path = files::bytesOf (folder); // the kernel's bytes, whatever they are
    char* const arguments[] = { const_cast<char*> (programName.c_str()), const_cast<char*> (path.c_str()), nullptr };

    // The opener, and the file manager it starts, are a program of their own: in a session of their own,
    // so that Ctrl-C in our terminal (SIGINT to our process group) or its closing (SIGHUP) does not end
    // them with us; with every signal unblocked and at its default action, not as our handlers and the
    // asking thread have them; and with standard input, output and error only, none of our descriptors
    // (JUCE's message queue and X connection have no close-on-exec).
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    posix_spawn_file_actions_t descriptors;
    posix_spawn_file_actions_init (&descriptors);
    posix_spawn_file_actions_addclosefrom_np (&descriptors, STDERR_FILENO + 1);

    pid_t child = -1;
    const int error = posix_spawnp (&child, programName.c_str(), &descriptors, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy (&descriptors);
    posix_spawnattr_destroy (&attributes);

    if (error != 0)
    {
        tell (std::move (done),
              juce::Result::fail (error == ENOENT ? "no program to show folders was found (" + program + " is not installed)."
                                                  : program + " could not be started: " + juce::String (std::strerror (error)) + "."));
        return;
    }

    // Waited for on a thread: the opener may take long (or hand over to a file manager that stays).
    std::thread ([child, program, done = std::move (done)]() mutable
    {
        int status = 0;
        pid_t waited;

        do
            waited = waitpid (child, &status, 0);
        while (waited < 0 && errno == EINTR);

        // With SIGCHLD ignored the system reaps the child itself and its status is gone: taken as shown.
        tell (std::move (done), waited == child ? outcome (program, status) : juce::Result::ok());
    }).detach();
}

bool revealFolder (const juce::File& folder, RevealDone whenFailed, const FolderOpener& open)
{
    const auto tellFailure = [&whenFailed] (const juce::String& why)
    {
        if (whenFailed != nullptr)
            whenFailed (juce::Result::fail (why));
    };

    if (folder.getFullPathName().isEmpty())
    {
        tellFailure ("the folder has no name.");
        return false;
    }

    // Through our own file code: the folder may carry bytes that are not UTF-8.
    const auto isFolder = [&folder] { return files::resolvePath (folder).kind == files::RealPath::Kind::folder; };
    if (! isFolder() && (files::createFolder (folder).failed() || ! isFolder()))
    {
        tellFailure ("it could not be created.");
        return false;
    }

    if (open)
        open (folder, [whenFailed] (const juce::Result& result)
        {
            if (whenFailed != nullptr && result.failed())
                whenFailed (result);
        });

    return true;
}
} // namespace vorrels::desktop
