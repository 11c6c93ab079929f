#pragma once

#include "support/ScopedSettingsHome.h"
#include "ui/UiTestBench.h"
#include "ui/editor/Editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorrels::test
{
/** A real editor on a test bench, with the settings under a private home and a folder there for the
    files a test writes. */
struct EditorWithFiles : ::testing::Test
{
    ScopedSettingsHome home;
    UiTestBench bench;
    std::unique_ptr<ui::Editor> editor = std::make_unique<ui::Editor> (bench.processor);
    juce::File folder = home.folder().getChildFile ("files");

    EditorWithFiles() { folder.createDirectory(); }

    juce::File write (const juce::String& name, const void* data, size_t size)
    {
        const auto file = folder.getChildFile (name);
        // replaceWithData deletes the file when given no bytes: an empty file is a file too.
        if (size == 0 ? file.deleteFile() && file.create().wasOk() : file.replaceWithData (data, size))
            return file;
        ADD_FAILURE() << "could not write " << name;
        return file;
    }

    juce::File write (const juce::String& name, const std::string& bytes) { return write (name, bytes.data(), bytes.size()); }
};
} // namespace vorrels::test
