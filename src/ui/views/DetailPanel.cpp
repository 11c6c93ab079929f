/*
 * The right column of the preset browser and the search for preview pictures. setPreset stores the
 * entry and its category, then loads its picture from disk. The picture is found by looking for
 * presets/previews/<name> first upward from the working folder and then upward from the
 * executable. paint draws the heading, name and description, then the preview well and the
 * label/value signature grid. Everything is placed at fixed coordinates inside a 280 px column
 * whose content spans x 24 to 256.
 */
#include "ui/views/DetailPanel.h"

#include "ui/theme/Theme.h"

namespace vorrels::ui::views::browser
{
namespace
{
bool isPlainFileName (const juce::String& name)
{
    // Separators, a drive colon, ".." and "." are rejected, so the name cannot leave the previews
    // folder.
    return name.isNotEmpty() && ! name.containsAnyOf ("/\\:") && ! name.contains ("..") && name != ".";
}

/** The picture file of that name directly inside folder's previews folder, or an invalid file. */
juce::File previewIn (const juce::File& folder, const juce::String& src)
{
    const auto previews = folder.getChildFile (previewFolderPath);
    const auto candidate = previews.getChildFile (src);

    // The parent check accepts only a file lying directly in the previews folder.
    if (candidate.getParentDirectory() == previews && candidate.existsAsFile())
        return candidate;

    return {};
}
} // namespace

juce::String findPreviewImageFrom (const juce::String& src, const juce::File& workingFolder,
                                   const juce::File& executableFile)
{
    if (! isPlainFileName (src))
        return {};

    auto folder = workingFolder;
    // The walk covers the working folder and its five parents, and stops early at an empty path or
    // a path that is not a directory.
    for (int level = 0; level < 6; ++level)
    {
        if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
            break;

        if (const auto found = previewIn (folder, src); found != juce::File())
            return found.getFullPathName();

        folder = folder.getParentDirectory();
    }

    // The executable itself never holds the folder; its folder and six parents can.
    auto path = executableFile;
    // The walk covers eight levels: the executable, its folder and six parents. It stops at the
    // first empty or missing path.
    for (int level = 0; level < 8; ++level)
    {
        if (path.getFullPathName().isEmpty() || ! path.exists())
            return {};

        if (const auto found = previewIn (path, src); found != juce::File())
            return found.getFullPathName();

        path = path.getParentDirectory();
    }

    return {};
}

juce::String findPreviewImage (const juce::String& src)
{
    return findPreviewImageFrom (src, juce::File::getCurrentWorkingDirectory(),
                                 juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

//==============================================================================
DetailPanel::DetailPanel()
{
    // Both clicks are only forwarded, and the owner decides what LOAD and the star do.
    loadButton.onClick = [this]
    {
        if (onLoad)
            onLoad();
    };
    starButton.onClick = [this]
    {
        if (onFavouriteToggled)
            onFavouriteToggled();
    };
    addAndMakeVisible (loadButton);
    addAndMakeVisible (starButton);
}

void DetailPanel::resized()
{
    // LOAD spans x 24 to 202 and the star spans 210 to 256, which matches the 232 px text column
    // above them.
    loadButton.setBounds (24, 386, 178, 46);
    starButton.setBounds (210, 386, 46, 46);
}

void DetailPanel::setPreset (const presets::PresetEntry* p, const juce::String& category)
{
    preset = p;
    categoryName = category;
    // The picture is cleared first, so a preset without a picture, or one whose file fails to
    // load, shows "NO PREVIEW".
    previewImage = {};

    if (p != nullptr)
        if (const auto path = findPreviewImage (p->previewSrc); path.isNotEmpty())
            previewImage = juce::ImageFileFormat::loadFrom (juce::File (path));

    repaint();
}

void DetailPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);

    if (preset == nullptr)
    {
        g.setColour (theme::textMuted);
        g.setFont (theme::makeRoleFont (theme::Caption));
        g.drawText ("NO SELECTION", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // Flagship presets get a prefix before the category and the accent colour.
    const auto heading = preset->flagship ? juce::String::fromUTF8 ("FLAGSHIP \xc2\xb7 ") + categoryName : categoryName;
    g.setColour (preset->flagship ? theme::accent : theme::text);
    g.setFont (theme::makeRoleFont (theme::Caption));
    g.drawText (heading.toUpperCase(), juce::Rectangle<int> (24, 32, 232, 13), juce::Justification::centredLeft, true);

    g.setColour (theme::textBright);
    g.setFont (theme::makeRoleFont (theme::Display));
    g.drawText (preset->displayName, juce::Rectangle<int> (24, 64, 232, 34), juce::Justification::centredLeft, true);

    g.setColour (theme::text);
    g.setFont (theme::makeRoleFont (theme::Body));
    // The description wraps to at most three lines within a 60 px box.
    g.drawFittedText (preset->description, juce::Rectangle<int> (24, 114, 232, 60), juce::Justification::topLeft, 3);

    paintPreview (g);
    paintSignature (g);
}

void DetailPanel::paintPreview (juce::Graphics& g)
{
    theme::paintWellBackground (g, { 24, 190, 232, 96 }, 2.0f);

    g.setColour (theme::textMuted);
    g.setFont (theme::makeRoleFont (theme::Caption));
    g.drawText ("SIGNAL PREVIEW", juce::Rectangle<int> (36, 198, 200, 12), juce::Justification::centredLeft, true);

    const juce::Rectangle<int> pictureArea (36, 214, 208, 64);
    if (previewImage.isValid())
    {
        // The picture is centred and only ever shrunk to fit, never enlarged.
        g.drawImageWithin (previewImage, pictureArea.getX(), pictureArea.getY(), pictureArea.getWidth(),
                           pictureArea.getHeight(),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    }
    else
    {
        g.drawText ("NO PREVIEW", pictureArea, juce::Justification::centred, true);
    }
}

void DetailPanel::paintSignature (juce::Graphics& g)
{
    const int pairs = (int) preset->signature.size();
    if (pairs == 0)
        return;

    // Pairs fill two columns, so the row count rounds up. For example, 4 pairs give 2 rows of 30
    // px at y 302 and 332, and 1 pair gives a single 60 px row.
    const int gridRows = (pairs + 1) / 2;
    // At least 24 px a row: a 20 px row would leave the value 9 px for its 11 px font, so it would run into
    // the label below. Three rows then end at y 374, above LOAD.
    const int rowHeight = juce::jmax (60 / gridRows, 24);

    for (int i = 0; i < pairs; ++i)
    {
        const auto& pair = preset->signature[(size_t) i];
        // Even indices go in the left column at x 24 and odd indices in the right column at x 140.
        const int x = 24 + 116 * (i % 2);
        const int y = 302 + rowHeight * (i / 2);

        g.setColour (theme::textMuted);
        g.setFont (theme::makeRoleFont (theme::Caption));
        g.drawText (pair.label.toUpperCase(), juce::Rectangle<int> (x, y, 116, 11), juce::Justification::topLeft, true);

        g.setColour (theme::textBright);
        g.setFont (theme::makeRoleFont (theme::Value));
        // The label takes the top 11 px, and the value gets the rest of the row.
        g.drawText (pair.value, juce::Rectangle<int> (x, y + 11, 116, rowHeight - 11), juce::Justification::topLeft, true);
    }
}
} // namespace vorrels::ui::views::browser
