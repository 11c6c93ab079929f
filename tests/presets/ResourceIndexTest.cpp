#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

namespace
{
// The lookup rule: h = 31·h + byte, the byte taken as a signed char, everything modulo 2^32.
uint32_t resourceHash (const char* name)
{
    uint32_t h = 0;
    for (; *name != 0; ++name)
        h = 31u * h + (uint32_t) (int32_t) (signed char) *name;
    return h;
}

struct Lookup
{
    const char* label;
    const char* name;
    const char* expected; // resource that must be returned, nullptr for none
};

TEST (ResourceIndex, LooksNamesUpByTheirHash)
{
    int manifestSize = 0;
    const char* manifest = BinaryData::getNamedResource ("manifest_xml", manifestSize);
    ASSERT_NE (manifest, nullptr);

    const Lookup cases[] = {
        { "manifest", "manifest_xml", "manifest_xml" },
        { "dot not replaced", "manifest.xml", nullptr },
        { "empty name", "", nullptr },
        { "null name", nullptr, nullptr },
        { "unknown name", "manifest", nullptr },
        { "a typeface", "UiBook_otf", "UiBook_otf" },
        { "first preset", "init_clean_xml", "init_clean_xml" },
        { "last preset", "sonar_ping_xml", "sonar_ping_xml" },
        // Only the hash is compared: "nM" adds up like "ml" (31·'n' + 'M' = 31·'m' + 'l').
        { "other name, same hash", "manifest_xnM", "manifest_xml" },
        // A byte of 128 or more counts negative: 31·'q' + (0xF0 - 256) = 31·'m' + 'l'.
        { "high byte counts negative", "manifest_xq\xF0", "manifest_xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        int size = -1;
        const char* data = BinaryData::getNamedResource (c.name, size);

        if (c.expected == nullptr)
        {
            EXPECT_EQ (data, nullptr);
            EXPECT_EQ (size, 0);
            continue;
        }

        int expectedSize = -1;
        const char* expectedData = BinaryData::getNamedResource (c.expected, expectedSize);
        EXPECT_NE (data, nullptr);
        EXPECT_EQ (data, expectedData);
        EXPECT_EQ (size, expectedSize);
        EXPECT_GT (size, 0);
    }
}

TEST (ResourceIndex, HoldsTheManifestThePresetsAndSixTypefaces)
{
    // 64 presets, the manifest and six typefaces.
    ASSERT_EQ (BinaryData::namedResourceListSize, 71);

    std::set<uint32_t> hashes;
    int presets = 0;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const char* name = BinaryData::namedResourceList[i];
        SCOPED_TRACE (name);

        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_GT (size, 0);

        // Distinct and not the hash of the empty name, which must find nothing.
        const auto hash = resourceHash (name);
        EXPECT_NE (hash, 0u);
        EXPECT_TRUE (hashes.insert (hash).second);

        if (juce::String (name).endsWith ("_xml") && juce::String (name) != "manifest_xml")
            ++presets;
    }

    EXPECT_EQ (presets, 64);
}

TEST (ResourceIndex, TypefacesAreCffOpenType)
{
    for (const char* name : { "UiBook_otf", "UiBookItalic_otf", "UiSemibold_otf", "UiBold_otf", "UiWideBook_otf",
                              "UiWideBold_otf" })
    {
        SCOPED_TRACE (name);
        int size = 0;
        const char* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr);
        ASSERT_GT (size, 4);
        EXPECT_EQ (juce::String (data, 4), "OTTO");
    }
}
} // namespace
