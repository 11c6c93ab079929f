#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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

/** A 64 KiB tmpfs mounted over the folder while it lives (root alone can mount one). */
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

    /** Remounts it read-only: nothing in it can be written, renamed or deleted, even by root. */
    bool makeReadOnly() const
    {
        return mounted && std::system (("mount -o remount,ro '" + path + "' 2>/dev/null").toRawUTF8()) == 0;
    }

private:
    juce::String path;
    bool mounted = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedTmpfs)
};

/** While it lives, this thread is held to file permissions even when it runs as root (the capabilities
    that override them are dropped from its effective set, and given back at the end). */
class ScopedFilePermissionsApply
{
public:
    ScopedFilePermissionsApply()
    {
        if (syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active = syscall (SYS_capset, &header, reduced) == 0;
    }

    ~ScopedFilePermissionsApply()
    {
        if (active)
            syscall (SYS_capset, &header, saved);
    }

    bool isActive() const { return active || geteuid() != 0; }

private:
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedFilePermissionsApply)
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
