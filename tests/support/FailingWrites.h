#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace vorrels::test
{
/** While it lives, no file of this process may grow beyond maxBytes: a write past that is cut off
    part-way, as on a full disk (SIGXFSZ is ignored, so the write fails instead of ending the process). */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes)
    {
        if (getrlimit (RLIMIT_FSIZE, &saved) != 0)
            return;

        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        restore = true;
        auto limited = saved;
        limited.rlim_cur = maxBytes;
        active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        if (! restore)
            return;

        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool isActive() const { return active; }

private:
    rlimit saved {};
    void (*previousHandler) (int) = SIG_DFL;
    bool restore = false, active = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedFileSizeLimit)
};

/** A 64 KiB tmpfs mounted over the folder while it lives, where this machine allows mounting. */
class ScopedTmpfs
{
public:
    explicit ScopedTmpfs (const juce::File& folder) : path (folder.getFullPathName())
    {
        mounted = std::system (("mount -t tmpfs -o size=64k tmpfs '" + path + "' 2>/dev/null").toRawUTF8()) == 0;
    }

    ~ScopedTmpfs()
    {
        if (mounted)
        {
            [[maybe_unused]] const auto status = std::system (("umount '" + path + "'").toRawUTF8());
        }
    }

    bool isMounted() const { return mounted; }

private:
    juce::String path;
    bool mounted = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedTmpfs)
};

/** Fills the folder's volume through a file "filler" until at most leaveBytes are free; true when it got there. */
inline bool fillVolume (const juce::File& folder, juce::int64 leaveBytes)
{
    juce::FileOutputStream filler (folder.getChildFile ("filler"));
    const auto block = juce::String::repeatedString ("0123456789abcdef", 256);
    for (int i = 0; i < 64 && folder.getBytesFreeOnVolume() > leaveBytes; ++i)
    {
        filler.writeText (block, false, false, nullptr);
        filler.flush();
    }
    return folder.getBytesFreeOnVolume() <= leaveBytes;
}
} // namespace vorrels::test
