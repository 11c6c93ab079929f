/*
 * Checks preview picture lookup and the painting of the browser's panels. findPreviewImageFrom is
 * first tested on a temporary folder tree with pictures at known depths, then on the factory
 * pictures beside the built application. The detail panel tests paint the panel and compare areas
 * with references drawn by differenceFromText. The remaining tests paint the preset list, sidebar,
 * star button and sort button and check chosen pixels, colours and exact text. They click through
 * UiTestBench where behaviour is under test.
 */
#include "BrowserFixture.h"

#include "ui/theme/Theme.h"
#include "ui/views/DetailPanel.h"

namespace
{
using vorrels::presets::PresetEntry;
using vorrels::test::BrowserFixture;
using vorrels::test::UiTestBench;
using vorrels::test::differenceFromText;
namespace browser = vorrels::ui::views::browser;
namespace theme = vorrels::ui::theme;

void writePng (const juce::File& file, int width, int height)
{
    // Creates the folders above the file first, then writes a small opaque orange PNG, which is
    // enough for a file that exists and loads.
    file.getParentDirectory().createDirectory();
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (juce::Colours::orange);
    UiTestBench::savePng (image, file);
}

//==============================================================================
TEST (BrowserPreviews, FoundBelowTheWorkingFolderFirstThenBesideTheExecutable)
{
    juce::TemporaryFile root;
    const auto top = root.getFile();
    // The working folder is six levels below top. The executable file is eight levels below it,
    // counting its own name.
    const auto working = top.getChildFile ("a/b/c/d/e/f");
    const auto executable = top.getChildFile ("app/1/2/3/4/5/6/Vorrels");
    working.createDirectory();
    executable.create();

    // Pictures sit in presets/previews under whichever folder is searched.
    const auto previewUnder = [] (const juce::File& folder, const char* name)
    { return folder.getChildFile ("presets/previews").getChildFile (name); };

    writePng (previewUnder (top.getChildFile ("a"), "deep.png"), 4, 4);          // five levels above: found
    writePng (previewUnder (top, "too_far.png"), 4, 4);                          // six levels above, eight above the executable: not
    writePng (previewUnder (executable.getParentDirectory(), "beside.png"), 4, 4);
    writePng (previewUnder (executable.getParentDirectory(), "deep.png"), 4, 4);
    // both.png lies under the working folder and under app, seven levels above the executable. The
    // working folder wins here, as it does for deep.png, which also lies beside the executable.
    writePng (previewUnder (top.getChildFile ("app"), "both.png"), 4, 4);
    writePng (previewUnder (working, "both.png"), 4, 4);
    previewUnder (working, "folder.png").createDirectory();                     // a folder is no picture
    // secret.png lies one folder above previews and inner.png one folder below it, for the cases
    // that carry path parts.
    writePng (top.getChildFile ("a/b/c/d/e/f/presets/secret.png"), 4, 4);
    writePng (top.getChildFile ("a/b/c/d/e/f/presets/previews/sub/inner.png"), 4, 4);

    struct Case
    {
        const char* src;
        juce::File expected; // none when it does not exist
    };
    // Names with a path part, leading dots or a drive are refused. An empty expected File gives an
    // empty path, so a refused or missing name must return an empty string.
    const Case cases[] = {
        { "deep.png", previewUnder (top.getChildFile ("a"), "deep.png") },
        { "beside.png", previewUnder (executable.getParentDirectory(), "beside.png") },
        { "both.png", previewUnder (working, "both.png") },
        { "too_far.png", {} },
        { "folder.png", {} },
        { "missing.png", {} },
        { "", {} },
        { "../secret.png", {} },                 // only plain file names
        { "..", {} },
        { "sub/inner.png", {} },
        { "sub\\inner.png", {} },
        { "/etc/passwd", {} },
        { "C:secret.png", {} },
        { "..secret.png", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (browser::findPreviewImageFrom (c.src, working, executable), c.expected.getFullPathName()) << c.src;

    // A working folder that does not exist ends that search only.
    EXPECT_EQ (browser::findPreviewImageFrom ("beside.png", top.getChildFile ("gone"), executable),
               previewUnder (executable.getParentDirectory(), "beside.png").getFullPathName());
}

TEST (BrowserPreviews, EveryFactoryPresetHasItsPictureBesideTheApplication)
{
    // The built standalone's path comes from the build. The working folder passed below is empty,
    // so only the search from the application counts.
    const juce::File application (VORRELS_STANDALONE_FILE);
    const auto catalogue = vorrels::presets::Catalogue::loadEmbedded();
    juce::Image first;

    for (const auto* entry : catalogue.allPresets())
    {
        const auto path = browser::findPreviewImageFrom (entry->previewSrc, {}, application);
        ASSERT_TRUE (path.isNotEmpty()) << entry->previewSrc;
        EXPECT_EQ (juce::File (path).getParentDirectory(), application.getSiblingFile ("presets/previews"));

        const auto picture = juce::ImageFileFormat::loadFrom (juce::File (path));
        // Every picture must be 208 by 64, the area the detail panel shows it in. The area that
        // inkBounds finds against the well colour, with 40 as its tolerance, must be over 150 px
        // wide.
        ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 208, 64)) << entry->previewSrc;
        EXPECT_GT (UiTestBench::inkBounds (picture, theme::well, {}, 40).getWidth(), 150) << entry->previewSrc;

        // Each picture is compared only with the first one.
        if (! first.isValid())
            first = picture;
        else
            EXPECT_GT (UiTestBench::differingPixels (first, picture), 200) << "each preset its own picture";
    }
}

TEST (BrowserPreviews, TheDetailPanelShowsThePictureOfTheBuild)
{
    const juce::File application (VORRELS_STANDALONE_FILE);
    const auto previous = juce::File::getCurrentWorkingDirectory();
    application.getParentDirectory().setAsCurrentWorkingDirectory(); // as when the application starts from its folder

    const auto catalogue = vorrels::presets::Catalogue::loadEmbedded();
    // Takes the sixth preset and the second category's name, so the catalogue needs at least that
    // many of each.
    const auto* entry = catalogue.allPresets()[5];
    browser::DetailPanel panel;
    panel.setBounds (0, 0, 280, 680);
    panel.setPreset (entry, catalogue.categories[1].name);
    // The working folder is put back right after setPreset, before any ASSERT can end the test and
    // leave it changed.
    previous.setAsCurrentWorkingDirectory();

    // The image must have been loaded during setPreset, since the working folder is already
    // restored here.
    ASSERT_TRUE (panel.previewImage.isValid());
    const auto image = UiTestBench::paint (panel, theme::background);
    const auto picture = juce::ImageFileFormat::loadFrom (application.getSiblingFile ("presets/previews").getChildFile (entry->previewSrc));
    // The picture is converted to RGB to compare with the opaque painting at the panel's picture
    // area, with a tolerance of 2.
    EXPECT_EQ (UiTestBench::differingPixels (image.getClippedImage ({ 36, 214, 208, 64 }), picture.convertedToFormat (juce::Image::RGB), 2), 0);
}

TEST (BrowserPreviews, NoPreviewWhenNoPictureIsFound)
{
    PresetEntry entry;
    entry.displayName = "odd one";
    entry.previewSrc = "no_such_preview.png";

    browser::DetailPanel panel;
    panel.setBounds (0, 0, 280, 680);
    panel.setPreset (&entry, "ODD");
    EXPECT_FALSE (panel.previewImage.isValid());

    const auto image = UiTestBench::paint (panel, theme::background);
    const juce::Rectangle<int> pictureArea (36, 214, 208, 64);
    // The placeholder is compared on the well colour, not on the panel's background.
    EXPECT_EQ (differenceFromText (image, pictureArea, "NO PREVIEW", theme::Caption, theme::textMuted,
                                   juce::Justification::centred, pictureArea, theme::well), 0);
    // Checks that ink is really drawn there, since an empty area and text that draws nothing would
    // also match with 0 differences.
    EXPECT_FALSE (UiTestBench::inkBounds (image, theme::well, pictureArea).isEmpty());
}

//==============================================================================
TEST (BrowserPanels, DetailHeadsFlagshipsInAccentAndOthersInText)
{
    PresetEntry plain, flagship;
    plain.displayName = "plain";
    flagship.displayName = "flag";
    flagship.flagship = true;
    // The values are 0, 11, 22, 33, 44 and 55.
    for (int i = 0; i < 6; ++i)
        flagship.signature.push_back ({ "label" + juce::String (i), juce::String (i * 11) });

    browser::DetailPanel panel;
    panel.setBounds (0, 0, 280, 680);
    // The heading line is 232 px wide from x 24 and 13 px tall at y 32.
    const juce::Rectangle<int> headingArea (24, 32, 232, 13);

    panel.setPreset (&plain, juce::String::fromUTF8 ("Bass \xc2\xb7 Sub"));
    auto image = UiTestBench::paint (panel, theme::background);
    // The category is given in mixed case and expected in capitals.
    EXPECT_EQ (differenceFromText (image, headingArea, juce::String::fromUTF8 ("BASS \xc2\xb7 SUB"), theme::Caption,
                                   theme::text, juce::Justification::centredLeft, headingArea), 0);
    // Without a signature, nothing but background may appear from x 24 to 256 and y 298 to 368.
    EXPECT_TRUE (UiTestBench::inkBounds (image, theme::background, { 24, 298, 232, 70 }).isEmpty()) << "no signature";

    panel.setPreset (&flagship, juce::String::fromUTF8 ("Bass \xc2\xb7 Sub"));
    image = UiTestBench::paint (panel, theme::background);
    // A flagship heading gains a FLAGSHIP prefix and is drawn in accent.
    EXPECT_EQ (differenceFromText (image, headingArea, juce::String::fromUTF8 ("FLAGSHIP \xc2\xb7 BASS \xc2\xb7 SUB"),
                                   theme::Caption, theme::accent, juce::Justification::centredLeft, headingArea), 0);

    // Six pairs: three rows of 24 px from y 302, labels in capitals over their values, none running into
    // the next row; two pairs share one row of 60 px.
    for (int i = 0; i < 6; ++i)
    {
        // Pairs fill two columns of 116 px; for example, i = 3 lands at x 140, y 326.
        const juce::Rectangle<int> label (24 + 116 * (i % 2), 302 + 24 * (i / 2), 116, 11);
        EXPECT_EQ (differenceFromText (image, label, "LABEL" + juce::String (i), theme::Caption, theme::textMuted,
                                       juce::Justification::topLeft, label), 0) << i;
    }
    // The area from y 374, below the third row, stays blank, so no value spills over.
    EXPECT_TRUE (UiTestBench::inkBounds (image, theme::background, { 24, 374, 232, 12 }).isEmpty());

    flagship.signature.resize (2);
    panel.setPreset (&flagship, "LEADS");
    image = UiTestBench::paint (panel, theme::background);
    // With two pairs, the value of pair 1 (11) sits in the right column from y 313 and may use 49
    // px, the taller single row.
    const juce::Rectangle<int> value (140, 313, 116, 49);
    EXPECT_EQ (differenceFromText (image, value, "11", theme::Value, theme::textBright, juce::Justification::topLeft, value), 0);
}

TEST (BrowserPanels, RowsShowNumberStateAndTheMarkedAuditionButton)
{
    BrowserFixture f;
    auto& list = f.list();
    PresetEntry unavailable = *list.rows[1];
    unavailable.available = false;
    // The list's row 1 now points at this local copy, so the copy must stay alive while the list
    // paints.
    list.rows[1] = &unavailable;
    list.auditionRow = 2;
    list.hoverAuditionRow = 2; // hovering the marked button keeps its marked colours

    const auto image = UiTestBench::paint (list, theme::background);

    // Selected row 0: tint and outline.
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (24, 84), theme::accentDeep), 2);
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (30, 90), theme::background.overlaidWith (theme::accentTint)), 2);

    // Row numbers sit 25 px into each row; row 1 shows as 02, counting from one with two digits.
    const auto number = [&] (int row) { return juce::Rectangle<int> (40, 84 + 66 * row + 25, 24, 15); };
    EXPECT_EQ (differenceFromText (image, number (1), "02", theme::Caption, theme::textMuted, juce::Justification::centredLeft, number (1)), 0);

    const juce::Rectangle<int> nameArea (72, 84 + 66 + 16, 363, 18);
    // An unavailable row still draws its name in the normal text colour.
    EXPECT_EQ (differenceFromText (image, nameArea, unavailable.displayName, theme::Body, theme::text,
                                   juce::Justification::centredLeft, nameArea), 0);

    const auto button = list.auditionButtonBounds (2);
    // Inside the marked button the fill is accent at alpha 46 over the background, and its top
    // edge is close to accent, even while hovered.
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (button.getX() + 4, button.getY() + 3),
                                            theme::background.overlaidWith (theme::accent.withAlpha ((juce::uint8) 46))), 2);
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (button.getX() + 20, button.getY()), theme::accent), 40);
}

TEST (BrowserPanels, SidebarMarksTheSelectedEntry)
{
    BrowserFixture f;
    UiTestBench::click (*f.view, f.sidebarEntryPoint (3));
    const auto image = UiTestBench::paint (f.sidebar(), theme::background);

    // Entry 3 starts at y 84 + 35 * 3 = 189.
    const int y = 84 + 35 * 3;
    // (25, 199) falls on the selection marker. The surface begins at the entry's top, 2 px above
    // it is still background, and y 68 lies on the border line.
    EXPECT_EQ (image.getPixelAt (25, y + 10), theme::accentDeep);
    EXPECT_EQ (image.getPixelAt (190, y + 2), theme::surface);
    EXPECT_EQ (image.getPixelAt (190, y - 2), theme::background);
    EXPECT_EQ (image.getPixelAt (100, 68), theme::border);

    int fired = 0;
    // The counter is installed after the first click, so only the two presses below could count.
    f.sidebar().onEntrySelected = [&] (int) { ++fired; };
    UiTestBench::click (*f.view, f.sidebarEntryPoint (3)); // the selected entry fires nothing
    UiTestBench::click (*f.view, { 60.0f, 84.0f + 35.0f * 12.0f + 5.0f }); // below the last entry
    EXPECT_EQ (fired, 0);
}

TEST (BrowserPanels, StarIsTenPointsFromStraightUpAndFilledWhenOn)
{
    // With centre (23, 23), the top point at y 13 gives an outer radius of 10. The widest points
    // lie 72 degrees from straight up, 10 * cos(0.1 pi) each side, so the width is about 2 * 10 *
    // 0.9511 = 19.02.
    const auto star = browser::StarButton::starPath (23.0f, 23.0f);
    const auto bounds = star.getBounds();
    EXPECT_NEAR (bounds.getY(), 13.0f, 1.0e-3f);                  // point 0 straight above the centre
    EXPECT_NEAR (bounds.getCentreX(), 23.0f, 1.0e-3f);
    EXPECT_NEAR (bounds.getWidth(), 2.0f * 10.0f * std::cos (0.1f * 3.1415927f), 1.0e-3f);

    browser::StarButton button;
    button.setBounds (0, 0, 46, 46);
    EXPECT_EQ (button.getTitle(), "Favourite preset");

    const auto off = UiTestBench::paint (button);
    // The centre pixel is accent only when the button is on.
    EXPECT_NE (off.getPixelAt (23, 23), theme::accent);
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = UiTestBench::paint (button);
    EXPECT_EQ (on.getPixelAt (23, 23), theme::accent);

    // A click leaves the state to the owner.
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    juce::Component parent;
    parent.setBounds (0, 0, 46, 46);
    parent.addAndMakeVisible (button);
    UiTestBench::click (parent, { 23.0f, 23.0f });
    EXPECT_EQ (clicks, 1);
    // The toggle stays on after the click: onClick fires once and the button does not flip itself.
    EXPECT_TRUE (button.getToggleState());
}
} // namespace

// The sort button shows each of its texts whole at every display scale: painted, it matches the text
// drawn without any curtailing; the search box gives way beside it.
TEST (BrowserPanels, SortButtonHoldsEitherTextWhole)
{
    BrowserFixture f;
    auto& list = f.list();
    auto& button = list.sortButton;
    // The button ends at x 576 in the list, with 8 px between the search box and it.
    EXPECT_EQ (button.getRight(), 576);
    EXPECT_EQ (list.getSearchBox().getRight() + 8, button.getX());

    for (const auto& text : { browser::PresetList::sortByNameText(), browser::PresetList::sortRecentText() })
    {
        SCOPED_TRACE (text);
        button.setButtonText (text);
        // Each text plus 16 px of room fits in the button's width.
        EXPECT_LE (theme::textWidth (theme::Caption, text) + 16, button.getWidth());

        for (float scale : { 0.75f, 1.0f, 1.25f, 1.5f })
        {
            SCOPED_TRACE (scale);
            // The painted size is the button's size times the scale, rounded to whole pixels.
            const int w = juce::roundToInt ((float) button.getWidth() * scale), h = juce::roundToInt ((float) button.getHeight() * scale);
            const auto painted = UiTestBench::paint (w, h, [&] (juce::Graphics& g)
            {
                g.addTransform (juce::AffineTransform::scale (scale));
                button.paintEntireComponent (g, true);
            });
            // The reference draws the chip background and the capitalised text with no ellipsis,
            // so any curtailing in the button would show as differing pixels.
            const auto whole = UiTestBench::paint (w, h, [&] (juce::Graphics& g)
            {
                g.addTransform (juce::AffineTransform::scale (scale));
                theme::paintChipBackground (g, button.getLocalBounds().toFloat(), false, false, false, false, true);
                g.setColour (theme::text);
                g.setFont (theme::makeRoleFont (theme::Caption));
                g.drawText (text.toUpperCase(), button.getLocalBounds().toFloat(), juce::Justification::centred, false);
            });
            // The painted button must match the reference in every pixel at each scale.
            EXPECT_EQ (UiTestBench::differingPixels (painted, whole), 0);
        }
    }
}
