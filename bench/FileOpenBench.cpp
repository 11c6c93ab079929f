// From a file on disk to what a ready window needs, for the worst file each limit lets through, beside
// real files. Settings: the start-up check and opening (SettingsFile), then what the standalone wrapper
// reads (the audio set-up through getXmlValue, the state block through setStateInformation) and the
// browser's favourite keys. Presets: readPresetFile, then replaceStateFromXml. Prints the median ms of
// five runs (one run when the first takes over a second), each on a fresh copy of the file in a scratch
// folder, and what was read ("defaults" when the file was refused).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORRELS_BUILD_BENCH=ON
//   cmake --build build-bench --target VorrelsFileOpenBench
//   ./build-bench/bench/VorrelsFileOpenBench            # every case
//   ./build-bench/bench/VorrelsFileOpenBench keys       # only cases whose name holds the text
//   ./build-bench/bench/VorrelsFileOpenBench write DIR  # writes each settings case to DIR (bench/start_time.py)

#include "BenchCases.h"
#include "files/SafeXml.h"
#include "files/SettingsFile.h"
#include "presets/UserPresetFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
const size_t settingsLimit = vorrels::files::settingsFileLimits().maxBytes;
const size_t presetLimit = vorrels::files::presetFileLimits().maxBytes;

const int settingsNameLimit = vorrels::files::settingsFileLimits().maxDistinctNames;
const int presetNameLimit = vorrels::files::presetFileLimits().maxDistinctNames;
/** Keys a settings file may hold: the start-up check refuses more. */
constexpr int keyLimit = 4096;

const char* const header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";

std::string repeated (const std::string& part, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

std::string value (const std::string& name, const std::string& val)
{
    return "  <VALUE name=\"" + name + "\" val=\"" + val + "\"/>\n";
}

/** Appends copies of part (numbered where it holds "{n}") while the text stays within limit less reserve. */
std::string& fill (std::string& text, const std::string& part, size_t limit, size_t reserve)
{
    for (int i = 0;; ++i)
    {
        auto numbered = part;
        if (const auto at = numbered.find ("{n}"); at != std::string::npos)
            numbered.replace (at, 3, std::to_string (i));
        if (text.size() + numbered.size() + reserve > limit)
            return text;
        text += numbered;
    }
}

/** Element and attribute names of a tree. */
void collectNames (const juce::XmlElement& xml, std::set<juce::String>& names)
{
    if (xml.isTextElement())
        return;
    names.insert (xml.getTagName());
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.insert (xml.getAttributeName (i));
    for (auto* child : xml.getChildIterator())
        collectNames (*child, names);
}

/** Elements named "x" carrying attributes named "n0", "n1"… cycling through count names (as many as an
    element may have), until the text is limit less reserve. */
std::string& fillWithNames (std::string& text, int count, size_t limit, size_t reserve)
{
    for (int next = 0;;)
    {
        std::string element = "<x";
        for (int k = 0; k < std::min (count, vorrels::files::maxAttributesPerElement); ++k, next = (next + 1) % count)
            element += " n" + std::to_string (next) + "=\"\"";
        element += "/>";
        if (text.size() + element.size() + reserve > limit)
            return text;
        text += element;
    }
}

//==============================================================================
juce::MemoryBlock factoryPreset()
{
    return { BinaryData::acid_runner_xml, (size_t) BinaryData::acid_runner_xmlSize };
}

/** The state block the wrapper stores after a factory preset was loaded, as it stores it (base64). */
std::string realStateBlock()
{
    static const auto block = []
    {
        VorrelsAudioProcessor processor;
        if (auto xml = juce::parseXML (factoryPreset().toString()))
            processor.replaceStateFromXml (*xml);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state.toBase64Encoding().toStdString();
    }();
    return block;
}

/** The audio set-up as the wrapper stores it, holding inside (one MIDI input when empty). */
std::string audioSetupValue (const std::string& inside = {})
{
    return "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"HDA Intel PCH, "
           "ALC892 Analog; Front speakers\" audioInputDeviceName=\"\" audioDeviceRate=\"48000.0\" "
           "audioDeviceBufferSize=\"512\">"
           + (inside.empty() ? std::string ("<MIDIINPUT identifier=\"hw:2,0,0\"/>") : inside) + "</DEVICESETUP>\n  </VALUE>\n";
}

/** The other keys of a settings file after some use: window, scale, a few favourites, the last state
    file, and the stored sound. */
std::string otherValues (const std::string& state = realStateBlock())
{
    return value ("displayScale", "1.25") + value ("fav_acid_runner.xml", "1") + value ("fav_drift_engine.xml", "1")
           + value ("fav_distant_choir.xml", "1") + value ("lastStateFile", "/home/ana/Music/Vorrels/bass sketch.vorrels")
           + value ("windowX", "212") + value ("windowY", "140") + value ("filterState", state);
}

std::string settings (const std::string& body) { return header + std::string ("<PROPERTIES>\n") + body + "</PROPERTIES>\n"; }

/** A settings file as the application writes it after some use. */
std::string realSettings() { return settings (audioSetupValue() + otherValues()); }

const size_t closingReserve = std::string ("</PROPERTIES>\n").size();

/** A saved state block of text bytes at most: PARAMS with PARAM elements of real ids. */
std::string largestStateBlock (size_t textBytes)
{
    std::string xml = "<PARAMS>";
    const char* const ids[] = { "drive", "filterCutoff", "filterReso", "osc2Level", "lfo1Depth" };
    for (size_t i = 0;; ++i)
    {
        const std::string param = "<PARAM id=\"" + std::string (ids[i % std::size (ids)]) + "\" value=\"0.5\"/>";
        if (xml.size() + param.size() + 9 > textBytes)
            break;
        xml += param;
    }
    xml += "</PARAMS>";

    // The form copyXmlToBinary writes: magic, length, text, a zero byte.
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) xml.size() + 1);
    block.write (xml.data(), xml.size());
    block.writeByte (0);
    return block.getMemoryBlock().toBase64Encoding().toStdString();
}

struct FileCase
{
    std::string name;
    std::function<std::string()> make;
};

std::vector<FileCase> settingsCases()
{
    return {
        { "settings: real file", realSettings },
        { "settings: 4,096 keys, 4 MiB", []
          {
              auto text = settings ("");
              text.resize (text.size() - closingReserve);
              const auto each = settingsLimit / keyLimit - 40;
              for (int i = 0; i < keyLimit; ++i)
                  text += value ("key" + std::to_string (i), std::string (each, 'v'));
              return text + "</PROPERTIES>\n";
          } },
        { "settings: 180,000 keys (3.7 MB)", []
          {
              // Keys without values, named in base 36, one a line: about 21 bytes each.
              std::string text = header + std::string ("<PROPERTIES>\n");
              for (int i = 0; i < 180000; ++i)
              {
                  std::string name;
                  for (int n = i; n > 0 || name.empty(); n /= 36)
                      name.insert (name.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
                  text += "<VALUE name=\"" + name + "\"/>\n";
              }
              return text + "</PROPERTIES>\n";
          } },
        { "settings: distinct names at the limit, 4 MiB", []
          {
              // The audio set-up, parsed again by JUCE's parser, holds the names: every name of the real
              // file counts towards the limit.
              std::set<juce::String> names;
              collectNames (*juce::parseXML (realSettings()), names);
              std::string inside;
              fillWithNames (inside, settingsNameLimit - (int) names.size() - 1, settingsLimit - realSettings().size(), 0);
              return settings (audioSetupValue (inside) + otherValues());
          } },
        { "settings: every name distinct, 4 MiB", []
          {
              auto text = realSettings();
              text.resize (text.size() - closingReserve);
              fillWithNames (text, 1 << 30, settingsLimit, closingReserve);
              return text + "</PROPERTIES>\n";
          } },
        { "settings: 4 MiB of elements in the audio set-up", []
          {
              std::string inside;
              fill (inside, "<MIDIINPUT identifier=\"hw:{n}\"/>", settingsLimit - realSettings().size(), 0);
              return settings (audioSetupValue (inside) + otherValues());
          } },
        { "settings: 4 MiB of unknown elements", []
          {
              auto text = realSettings();
              text.resize (text.size() - closingReserve);
              return fill (text, "<a/>", settingsLimit, closingReserve) + "</PROPERTIES>\n";
          } },
        { "settings: 4 MiB of line breaks in text", []
          {
              // Character references, so that the parser does not fold them as it does line breaks.
              auto text = realSettings();
              text.resize (text.size() - closingReserve);
              text += "<notes>";
              return fill (text, "&#13;&#10;", settingsLimit, closingReserve + 8) + "</notes></PROPERTIES>\n";
          } },
        { "settings: one value of 4 MiB", []
          {
              const auto room = settingsLimit - realSettings().size() - 40;
              return settings (audioSetupValue() + otherValues() + value ("longValue", std::string (room, 'a')));
          } },
        { "settings: a state block at the preset limit", []
          {
              return settings (audioSetupValue() + otherValues (largestStateBlock (presetLimit)));
          } },
        { "settings: 4 MiB audio set-up attribute", []
          {
              const auto room = settingsLimit - realSettings().size() - 64;
              return settings (audioSetupValue ("<MIDIINPUT identifier=\"" + std::string (room, 'h') + "\"/>") + otherValues());
          } },
        { "settings: audio set-up references at the budget", []
          {
              // JUCE's parser copies an attribute's whole value again for each reference in it: the most
              // the reader lets through.
              return settings (audioSetupValue ("<MIDIINPUT identifier=\"" + repeated ("&gt;", 8000) + "\"/>") + otherValues());
          } },
    };
}

std::string presetBody()
{
    const auto text = factoryPreset().toString().toStdString();
    return text.substr (0, text.rfind ("</PARAMS>"));
}

std::vector<FileCase> presetCases()
{
    return {
        { "preset: factory preset", [] { return factoryPreset().toString().toStdString(); } },
        { "preset: 1 MiB of unknown parameters", []
          {
              auto text = presetBody();
              return fill (text, "<PARAM id=\"unknown{n}\" value=\"0.5\"/>", presetLimit, 9) + "</PARAMS>";
          } },
        { "preset: distinct names at the limit, 1 MiB", []
          {
              std::set<juce::String> names;
              collectNames (*juce::parseXML (factoryPreset().toString()), names);
              auto text = presetBody();
              return fillWithNames (text, presetNameLimit - (int) names.size() - 1, presetLimit, 9) + "</PARAMS>";
          } },
        { "preset: every name distinct, 1 MiB", []
          {
              auto text = presetBody();
              return fillWithNames (text, 1 << 30, presetLimit, 9) + "</PARAMS>";
          } },
        { "preset: 1 MiB of line breaks in text", []
          {
              auto text = presetBody() + "<PARAM id=\"drive\" value=\"3\">";
              return fill (text, "&#13;&#10;", presetLimit, 17) + "</PARAM></PARAMS>";
          } },
        { "preset: a name of 1 MiB", []
          {
              const auto body = presetBody();
              const auto open = body.find ("<PARAMS") + 7;
              const auto name = " displayName=\"" + std::string (presetLimit - body.size() - 40, 'a') + "\"";
              return body.substr (0, open) + name + body.substr (open) + "</PARAMS>";
          } },
    };
}

//==============================================================================
using Clock = std::chrono::steady_clock;

struct Timing
{
    double ms = 0.0;
    juce::String outcome;
};

/** Median of five runs, or the one run when it took over a second. */
Timing measure (const std::function<Timing()>& run)
{
    std::vector<double> times;
    Timing last;
    for (int i = 0; i < 5; ++i)
    {
        last = run();
        times.push_back (last.ms);
        if (last.ms > 1000.0)
            break;
    }
    std::sort (times.begin(), times.end());
    last.ms = times[times.size() / 2];
    return last;
}

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** What the application passes: its own settings file's options. */
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vorrels";
    options.filenameSuffix = "settings";
    options.folderName = "~/.config";
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::StringArray favouriteKeys()
{
    juce::StringArray keys;
    benchcases::forEachFactoryPreset ([&keys] (const juce::String& name, const juce::XmlElement&)
                                      { keys.add ("fav_" + name + ".xml"); });
    return keys;
}

class ScratchFolder
{
public:
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("vorrels-open-bench", "", false))
    {
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    /** A fresh folder holding only the file name with the given text. */
    juce::File freshFile (const juce::String& name, const std::string& text) const
    {
        folder.deleteRecursively();
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.replaceWithData (text.data(), text.size());
        return file;
    }

private:
    juce::File folder;
};

Timing openSettings (const std::string& text)
{
    const ScratchFolder scratch;
    const auto favourites = favouriteKeys();
    return measure ([&]
    {
        const auto file = scratch.freshFile ("Vorrels.settings", text);
        VorrelsAudioProcessor processor;
        Timing timing;

        const auto start = Clock::now();
        vorrels::files::SettingsFile settingsFile (file, settingsOptions());
        const auto setup = settingsFile.getXmlValue ("audioSetup");
        juce::MemoryBlock state;
        if (state.fromBase64Encoding (settingsFile.getValue ("filterState")) && state.getSize() > 0)
            processor.setStateInformation (state.getData(), (int) state.getSize());
        int favourite = 0;
        for (const auto& key : favourites)
            favourite += settingsFile.getBoolValue (key, false) ? 1 : 0;
        timing.ms = msSince (start);

        const auto keys = settingsFile.getAllProperties().size();
        timing.outcome = keys == 0 ? juce::String ("defaults")
                                   : juce::String (keys) + " keys, " + juce::String (favourite) + " favourites"
                                         + (setup != nullptr ? ", audio set-up" : "")
                                         + (state.getSize() > 0 ? ", state" : "");
        return timing;
    });
}

Timing openPreset (const std::string& text)
{
    const ScratchFolder scratch;
    VorrelsAudioProcessor processor;
    return measure ([&]
    {
        const auto file = scratch.freshFile ("preset.xml", text);
        Timing timing;

        const auto start = Clock::now();
        juce::String problem;
        const auto xml = vorrels::presets::readPresetFile (file, &problem);
        if (xml != nullptr)
            processor.replaceStateFromXml (*xml);
        timing.ms = msSince (start);

        timing.outcome = xml != nullptr ? juce::String ("applied") : "refused: " + problem.fromFirstOccurrenceOf ("\" ", false, false);
        return timing;
    });
}

juce::String fileNameFor (const std::string& caseName)
{
    return juce::String (caseName).fromFirstOccurrenceOf (": ", false, false).toLowerCase()
               .retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789. ").trim().replaceCharacter (' ', '-')
           + ".settings";
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::String first = argc > 1 ? juce::String (argv[1]) : juce::String();

    // Writes every settings case to a folder, for timing the real application's start.
    if (first == "write" && argc > 2)
    {
        const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        folder.createDirectory();
        for (const auto& c : settingsCases())
        {
            const auto text = c.make();
            folder.getChildFile (fileNameFor (c.name)).replaceWithData (text.data(), text.size());
        }
        return 0;
    }

    std::printf ("%-52s %9s %10s  %s\n", "case", "bytes", "ms", "read");
    const auto report = [&first] (const FileCase& c, Timing (*open) (const std::string&))
    {
        if (first.isNotEmpty() && ! juce::String (c.name).contains (first))
            return;
        const auto text = c.make();
        const auto timing = open (text);
        std::printf ("%-52s %9zu %10.1f  %s\n", c.name.c_str(), text.size(), timing.ms, timing.outcome.toRawUTF8());
        std::fflush (stdout);
    };

    for (const auto& c : settingsCases())
        report (c, openSettings);
    for (const auto& c : presetCases())
        report (c, openPreset);
    return 0;
}
