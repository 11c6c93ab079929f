// Names whose bytes are not UTF-8 (a home named in Latin-1, a ~/.config that links to one): the settings
// and user presets are found and saved under the kernel's bytes, and every name shown is escaped.
#include "files/NameBytes.h"
#include "files/SettingsFile.h"
#include "files/SharedSettings.h"
#include "files/UserFiles.h"
#include "presets/UserPresetFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace vorrels::files;

TEST (NameBytes, EveryByteComesBackAndIsShownEscaped)
{
    const struct { std::string bytes, shown; bool foreign; } cases[] = {
        { "/home/caf\xe9/.config", "/home/caf\\xe9/.config", true },      // Latin-1: the bytes after it stay
        { "/home/\xff\xfe", "/home/\\xff\\xfe", true },
        { "/home/caf\xc3\xa9", "/home/caf\xc3\xa9", false },              // valid UTF-8 is shown as it is
        { "/a\xc0\xaf" "b", "/a\\xc0\\xafb", true },                      // an overlong "/" is not a "/"
        { "/a\xed\xb3\xa9", "/a\\xed\\xb3\\xa9", true },                // an encoded surrogate is not UTF-8
        { "/a\xe2\x82", "/a\\xe2\\x82", true },                          // cut short at the end
        { "/a\xe2\x82/b", "/a\\xe2\\x82/b", true },                      // cut short before a "/"
        { "/a\xf5\x80\x80\x80", "/a\\xf5\\x80\\x80\\x80", true },     // past Unicode's end
        { "/a\xf0\x9f\x8e\xb9", "/a\xf0\x9f\x8e\xb9", false },          // four bytes, valid
        { "/line\nbreak\\x", "/line\\x0abreak\\\\x", false },          // one line, and unambiguous
        { "/a\xef\xbf\xbe", "/a\\xef\\xbf\\xbe", false },                // U+FFFE, which XML cannot hold
    };

    for (const auto& c : cases)
    {
        const auto text = textOfBytes (c.bytes);
        EXPECT_EQ (bytesOfText (text), c.bytes) << c.shown;
        EXPECT_EQ (bytesOf (fileOfBytes (c.bytes)), c.bytes) << c.shown;
        EXPECT_EQ (shownName (text), juce::String::fromUTF8 (c.shown.data(), (int) c.shown.size()));
        EXPECT_EQ (carriesForeignBytes (text), c.foreign) << c.shown;
    }

    // The folder and file names cut from such a path keep their bytes.
    const auto file = fileOfBytes ("/home/caf\xe9/.config/Vorrels.settings");
    EXPECT_EQ (bytesOf (file.getParentDirectory()), "/home/caf\xe9/.config");
    EXPECT_EQ (bytesOfText (file.getParentDirectory().getParentDirectory().getFileName()), "caf\xe9");
}

/** A folder of the test's own whose path holds the given bytes, removed with all it holds. */
struct BytesFolder
{
    explicit BytesFolder (const std::string& name)
    {
        char pattern[] = "/tmp/vorrels-bytes-XXXXXX";
        outer = ::mkdtemp (pattern);
        path = outer + "/" + name;
        fs::create_directory (path);
    }
    ~BytesFolder() { fs::remove_all (outer); }

    std::string outer, path;
};

/** HOME set to these bytes while it lives; the shared settings object dropped on entry and exit. */
struct BytesHome
{
    explicit BytesHome (const std::string& home)
    {
        if (const char* current = std::getenv ("HOME"))
            previous = current;
        closeSharedSettingsFile();
        ::setenv ("HOME", home.c_str(), 1);
    }
    ~BytesHome()
    {
        closeSharedSettingsFile();
        ::setenv ("HOME", previous.c_str(), 1);
    }
    std::string previous;
};

std::string contentsOf (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

std::vector<std::string> namesIn (const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    return names;
}

/** A home whose own name is not UTF-8, or a plain home whose ~/.config leads to such a folder. */
struct HomeCase
{
    const char* what;
    std::string homeName;
    std::string configLinkTo; ///< empty: ~/.config is a plain folder, made by the application
};

const HomeCase homeCases[] = {
    { "a Latin-1 home", "caf\xe9", {} },
    { "a home of two bytes that are never UTF-8", "\xff\xfe", {} },
    { "~/.config a link to a folder named in Latin-1", "home", "cfg\xff" },
};

/** Makes ~/.config a link when the case asks; the folder where the settings really are. */
std::string prepareConfig (const BytesFolder& home, const HomeCase& c)
{
    if (c.configLinkTo.empty())
        return home.path + "/.config";
    const auto real = home.outer + "/" + c.configLinkTo;
    fs::create_directory (real);
    fs::create_directory_symlink (real, home.path + "/.config");
    return real;
}

TEST (NameBytes, SettingsAreSavedAndReadUnderTheKernelsBytes)
{
    for (const auto& c : homeCases)
    {
        SCOPED_TRACE (c.what);
        BytesFolder home (c.homeName);
        BytesHome scope (home.path);
        const auto config = prepareConfig (home, c);

        {
            SettingsFile settings (settingsFileOptions());
            EXPECT_EQ (bytesOf (settings.target()), home.path + "/.config/Vorrels.settings");
            EXPECT_TRUE (settings.startupCheck().userMessage().isEmpty()) << settings.startupCheck().userMessage();
            settings.setValue ("displayScale", 1.25);
            const auto saved = settings.saveNow();
            ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
        }

        EXPECT_NE (contentsOf (config + "/Vorrels.settings").find ("displayScale"), std::string::npos);

        // The next start reads it there, and keeps it as its last good copy beside it.
        SettingsFile again (settingsFileOptions());
        EXPECT_DOUBLE_EQ (again.getDoubleValue ("displayScale"), 1.25);
        ASSERT_TRUE (again.keepAsLastGoodCopy().wasOk());
        EXPECT_EQ (contentsOf (config + "/Vorrels.settings.backup"), contentsOf (config + "/Vorrels.settings"));
    }
}

TEST (NameBytes, ADamagedFileIsKeptAsideBesideItAndNamedEscaped)
{
    for (const auto& c : homeCases)
    {
        SCOPED_TRACE (c.what);
        BytesFolder home (c.homeName);
        BytesHome scope (home.path);
        const auto config = prepareConfig (home, c);
        fs::create_directories (config);
        std::ofstream (config + "/Vorrels.settings") << "<PROPERTIES><VALUE name=";

        const auto check = prepareSettingsFile (fileOfBytes (home.path + "/.config/Vorrels.settings"));
        ASSERT_EQ (check.outcome, SettingsFileCheck::Outcome::startedWithDefaults) << check.userMessage();
        EXPECT_EQ (bytesOf (check.movedAside.getParentDirectory()), config);

        bool aside = false;
        for (const auto& name : namesIn (config))
            aside = aside || name.rfind ("Vorrels.settings.damaged-", 0) == 0;
        EXPECT_TRUE (aside);

        // The message names the file where it is, its bytes escaped: nothing cut, nothing replaced.
        const auto message = check.userMessage();
        EXPECT_TRUE (message.contains (shownName (textOfBytes (config)) + "/Vorrels.settings.damaged-")) << message;
        EXPECT_FALSE (carriesForeignBytes (message)) << message;
        EXPECT_FALSE (message.containsChar (0xfffd)) << message;
    }
}

TEST (NameBytes, AFailureNamesTheRealFolderEscaped)
{
    BytesFolder home ("caf\xe9");
    const auto missing = fileOfBytes (home.path + "/none/preset.xml");
    const auto result = replaceFileSafely (missing, juce::String ("x"));
    ASSERT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Could not save \"preset.xml\": the folder "
                                             + juce::String (home.outer) + "/caf\\xe9/none does not exist.");
}

TEST (NameBytes, UserPresetsAreSavedAndReadUnderTheKernelsBytes)
{
    for (const auto& c : homeCases)
    {
        SCOPED_TRACE (c.what);
        BytesFolder home (c.homeName);
        BytesHome scope (home.path);
        const auto config = prepareConfig (home, c);

        const auto folder = vorrels::presets::userPresetFolder();
        EXPECT_EQ (bytesOf (folder), home.path + "/.config/Vorrels/User");
        const auto made = createFolder (folder);
        ASSERT_TRUE (made.wasOk()) << made.getErrorMessage();
        EXPECT_TRUE (fs::is_directory (config + "/Vorrels/User"));

        juce::XmlElement preset ("PARAMS");
        preset.setAttribute ("displayName", "Warm");
        const auto target = folder.getChildFile ("Warm.xml");
        const auto written = vorrels::presets::writePresetFile (preset, target);
        ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();
        EXPECT_NE (contentsOf (config + "/Vorrels/User/Warm.xml").find ("displayName=\"Warm\""), std::string::npos);

        juce::String problem;
        const auto read = vorrels::presets::readPresetFile (target, &problem);
        ASSERT_NE (read, nullptr) << problem;
        EXPECT_EQ (read->getStringAttribute ("displayName"), "Warm");
    }
}
} // namespace
