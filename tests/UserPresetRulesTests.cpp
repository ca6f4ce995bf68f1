// What typed preset names mean against real preset files, with a real
// processor and no display.

#include "ProcessorHarness.h"
#include "TestScopes.h"
#include "presets/UserPresetRules.h"

#include <gtest/gtest.h>

namespace
{
struct PresetRules : ::testing::Test
{
    ScopedConfigHome home;
    ProcessorHarness h;
    ZeriZaRirodAudioProcessor& p = *h.processor;
    UserPresetRules rules{ p };

    juce::File folder() const { return PresetManager (AppInfo()).getPresetDirectory(); }
    juce::File file (const juce::String& name) const { return folder().getChildFile (name + ".xml"); }

    /** A user preset whose Amount tells it apart. */
    void makePreset (const juce::String& name, float amount)
    {
        h.set (Param::amount, amount);
        ASSERT_TRUE (p.saveUserPreset (name));
    }

    void makePresets (const juce::StringArray& names)
    {
        for (const auto& name : names)
            makePreset (name, 10.0f);
    }

    float storedAmount (const juce::String& name) const
    {
        auto param = PresetManager (AppInfo()).loadPreset (name).getChildWithProperty ("id", "amount");
        return (float) param.getProperty ("value", -1.0f);
    }
};
} // namespace

TEST_F (PresetRules, ProposedSaveName)
{
    const struct
    {
        const char* onDisk;
        const char* current;
        bool currentIsUser;
        const char* proposed;
    } cases[] = {
        { "", "Presets", false, "MyPreset" },
        { "MyPreset,mypreset1", "Heavy Ess", false, "MyPreset2" },
        { "MYPRESET,MyPreset2", "Presets", false, "MyPreset1" },
        { "Alpha,MyPreset", "  Alpha ", true, "Alpha" },
        // A user record without a name proposes a free one.
        { "Alpha", "   ", true, "MyPreset" },
        // A factory preset's name is never proposed, even where a user preset has it.
        { "Heavy Ess", "Heavy Ess", false, "MyPreset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.onDisk) + " / '" + c.current + "'");
        folder().deleteRecursively();
        makePresets (juce::StringArray::fromTokens (c.onDisk, ",", {}));
        p.setCurrentPresetInfo (c.current, c.currentIsUser, false);
        EXPECT_EQ (rules.proposedSaveName(), c.proposed);
    }

    // Every numbered name taken.
    folder().deleteRecursively();
    ASSERT_TRUE (folder().createDirectory());
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE (file ("MyPreset" + (i == 0 ? juce::String() : juce::String (i))).create());
    p.setCurrentPresetInfo ("Presets", false, false);
    EXPECT_EQ (rules.proposedSaveName(), "MyPreset_New");
}

TEST_F (PresetRules, TypedNamesFindTheExistingPresetTheyWouldReplace)
{
    makePresets ({ "Alpha", "Vocal Take 2" });

    const std::pair<const char*, const char*> cases[] = {
        { "Alpha", "Alpha" },
        { " alpha ", "Alpha" },
        { "Alpha!", "Alpha" },            // stored in the same file
        { "vocal: take 2", "Vocal Take 2" },
        { "Alph", "" },
        { "Alpha 2", "" },
        { "", "" },
        { "???", "" },
    };

    for (const auto& [typed, existing] : cases)
    {
        SCOPED_TRACE (typed);
        EXPECT_EQ (rules.findUserPreset (typed), existing);
        EXPECT_EQ (rules.userPresetExists (typed), juce::String (existing).isNotEmpty());
    }
}

TEST_F (PresetRules, RenamesThatChangeNothing)
{
    const struct
    {
        const char* oldName;
        const char* newName;
        bool noRename;
    } cases[] = {
        { "Beta", "beta", true },  { "Beta", " Beta ", true }, { "Beta", "Beta!", true },
        { "Beta", "", true },      { "", "Beta", true },       { "Beta", "   ", true },
        { "Beta", "Beta 2", false }, { "Beta", "Alpha", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (rules.isNoRename (c.oldName, c.newName), c.noRename) << c.oldName << " -> '" << c.newName << "'";
}

TEST_F (PresetRules, RenameOverAnotherPresetLosesNothing)
{
    makePreset ("Alpha", 10.0f);
    makePreset ("Beta", 20.0f);

    ASSERT_TRUE (rules.renameReplacing ("Beta", "Alpha", "Alpha"));
    EXPECT_EQ (p.getUserPresetNames(), juce::StringArray ("Alpha"));
    EXPECT_FLOAT_EQ (storedAmount ("Alpha"), 20.0f);

    // A taken backup name is passed over and kept, in any letter case.
    makePreset ("alpha__BACKUP", 30.0f);
    makePreset ("Gamma", 40.0f);
    ASSERT_TRUE (rules.renameReplacing ("Gamma", "alpha", "Alpha"));
    EXPECT_EQ (p.getUserPresetNames(), juce::StringArray ("alpha", "alpha__BACKUP"));
    EXPECT_FLOAT_EQ (storedAmount ("alpha"), 40.0f);
    EXPECT_FLOAT_EQ (storedAmount ("alpha__BACKUP"), 30.0f);

    // The second rename fails (something stands where Delta's file was): the
    // replaced preset is back under its name, byte for byte.
    makePreset ("Delta", 50.0f);
    const auto before = file ("alpha").loadFileAsString();
    ASSERT_TRUE (file ("Delta").deleteFile());
    ASSERT_TRUE (file ("Delta").createDirectory());
    EXPECT_FALSE (rules.renameReplacing ("Delta", "alpha", "alpha"));
    EXPECT_EQ (file ("alpha").loadFileAsString(), before);
    EXPECT_EQ (p.getUserPresetNames(), juce::StringArray ("alpha", "alpha__BACKUP"));
}
