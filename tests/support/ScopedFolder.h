#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

namespace vorrels::test
{
/** A fresh folder in the temporary folder for as long as it lives; deleted with everything in it, even
    where a test took away its write permission. */
struct ScopedFolder
{
    explicit ScopedFolder (const juce::String& prefix = "vorrels") : folder (juce::File::createTempFile (prefix))
    {
        folder.createDirectory();
    }

    ~ScopedFolder()
    {
        chmod (folder.getFullPathName().toRawUTF8(), 0755);
        folder.deleteRecursively();
    }

    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedFolder)
};
} // namespace vorrels::test
