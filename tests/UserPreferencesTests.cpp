// The per-user preferences file, against a temporary config folder.

#include "TestScopes.h"
#include "editor/UserPreferences.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a temporary config home and a default AppInfo. prefs() returns a new instance
// that reads the file afresh, so a second call sees only what the first wrote to disk.
struct Preferences : ::testing::Test
{
    ScopedConfigHome home;
    AppInfo info;

    juce::File expectedFile() const
    {
        return home.folder.getChildFile ("VododiRarez/Zeri Za-Rirod/version_1.0.3/Zeri Za-Rirod.settings");
    }

    /** Preferences initialised, as the editor leaves them. */
    std::unique_ptr<UserPreferences> prefs() const
    {
        // initialise is required: an instance without it neither reads nor writes, as the second
        // half of the first test shows.
        auto p = std::make_unique<UserPreferences>();
        p->initialise (info);
        return p;
    }
};
} // namespace

TEST_F (Preferences, DefaultsWithoutAFileAndNothingCreatedByReading)
{
    auto p = prefs();
    EXPECT_EQ (p->getDefaultGuiScalePreset(), GuiScalePreset::scale100);
    EXPECT_FALSE (p->isGuiScaleAutoSaveEnabled());
    EXPECT_EQ (UserPreferences::getSettingsFile (info), expectedFile());
    // Reading alone must not create the vendor folder or the file.
    EXPECT_FALSE (home.folder.getChildFile ("VododiRarez").exists());

    // Before initialisation nothing is read or written at all.
    UserPreferences uninitialised;
    uninitialised.saveGuiScaleAutoSaveEnabled (true);
    EXPECT_FALSE (uninitialised.isGuiScaleAutoSaveEnabled());
    EXPECT_FALSE (home.folder.getChildFile ("VododiRarez").exists());
}

// Saving trims spaces and keeps only an exact known percentage; anything else (" 125%", empty,
// "200", "fit") is stored as "100". Reading tolerates spaces around a known value but not a "%".
TEST_F (Preferences, StoredPresetIsSanitised)
{
    const struct
    {
        const char* saved;
        const char* stored;
        GuiScalePreset readBack;
    } cases[] = {
        { " 125 ", "125", GuiScalePreset::scale125 }, { "125%", "100", GuiScalePreset::scale100 },
        { "", "100", GuiScalePreset::scale100 },      { "200", "100", GuiScalePreset::scale100 },
        { "fit", "100", GuiScalePreset::scale100 },   { "50", "50", GuiScalePreset::scale50 },
        { "150", "150", GuiScalePreset::scale150 },
    };

    for (const auto& c : cases)
    {
        auto p = prefs();
        p->saveDefaultGuiScalePreset (c.saved);
        const auto xml = juce::parseXML (expectedFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByAttribute ("name", "defaultGuiScalePreset")->getStringAttribute ("val"), c.stored)
            << "saved '" << c.saved << "'";
        // A second new instance reads the file back, so each case checks both what was written and
        // what it reads as.
        EXPECT_EQ (prefs()->getDefaultGuiScalePreset(), c.readBack) << "saved '" << c.saved << "'";
    }

    // Written by hand, a known value with spaces around it still reads, an unknown one as 100 %.
    const struct
    {
        const char* handWritten;
        GuiScalePreset readBack;
    } handWrittenCases[] = { { "150%", GuiScalePreset::scale100 },
                             { "fit", GuiScalePreset::scale100 },
                             { "75 ", GuiScalePreset::scale75 } };
    for (const auto& c : handWrittenCases)
    {
        // A minimal properties file without an XML declaration, as a person might write it.
        expectedFile().replaceWithText (juce::String ("<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"")
                                        + c.handWritten + "\"/></PROPERTIES>");
        EXPECT_EQ (prefs()->getDefaultGuiScalePreset(), c.readBack) << c.handWritten;
    }
}

TEST_F (Preferences, FileContentAfterSavingAndOtherVersionsApart)
{
    prefs()->saveGuiScaleAutoSaveEnabled (true);

    ASSERT_TRUE (expectedFile().existsAsFile());
    const auto xml = juce::parseXML (expectedFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    EXPECT_EQ (xml->getChildByAttribute ("name", "guiScaleAutoSaveEnabled")->getStringAttribute ("val"), "1");
    EXPECT_TRUE (prefs()->isGuiScaleAutoSaveEnabled());

    // Another version keeps its own file and never reads this one.
    AppInfo other;
    other.version = "1.0.4";
    UserPreferences otherPrefs;
    otherPrefs.initialise (other);
    EXPECT_FALSE (otherPrefs.isGuiScaleAutoSaveEnabled());
    EXPECT_NE (UserPreferences::getSettingsFile (other), expectedFile());
}

TEST_F (Preferences, SavesKeepEveryOtherKey)
{
    // The file is seeded with an unrelated key before either instance reads it.
    expectedFile().create();
    expectedFile().replaceWithText (
        "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"someoneElse\" val=\"kept\"/></PROPERTIES>");

    // Two editors open at once, each saving one key after the other has read the file.
    auto first = prefs(), second = prefs();
    EXPECT_FALSE (first->isGuiScaleAutoSaveEnabled());
    EXPECT_FALSE (second->isGuiScaleAutoSaveEnabled());
    // Both instances read before either saves. The expected file holds all three keys, so each
    // save must merge into what is on disk at that moment rather than write back its own earlier
    // snapshot.
    first->saveDefaultGuiScalePreset ("75");
    second->saveGuiScaleAutoSaveEnabled (true);

    const auto xml = juce::parseXML (expectedFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("name", "someoneElse")->getStringAttribute ("val"), "kept");
    EXPECT_EQ (xml->getChildByAttribute ("name", "defaultGuiScalePreset")->getStringAttribute ("val"), "75");
    EXPECT_EQ (xml->getChildByAttribute ("name", "guiScaleAutoSaveEnabled")->getStringAttribute ("val"), "1");
}

TEST_F (Preferences, FailedOrRefusedSaveLeavesTheFileAsItWas)
{
    const juce::String good = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" "
                              "val=\"150\"/><VALUE name=\"someoneElse\" val=\"kept\"/></PROPERTIES>\n";
    const juce::String notOurs = "this is not a properties file";

    // Two starting files: a valid one whose write is cut short, and one that is not a properties
    // file at all. In both cases the file must stay byte for byte as it was, with no extra file
    // left in its folder.
    for (const auto& original : { good, notOurs })
    {
        expectedFile().create();
        expectedFile().replaceWithText (original);
        const auto before = expectedFile().loadFileAsString();
        auto p = prefs();

        if (original == good)
        {
            // The disk fills up part way through the write.
            const ScopedFileSizeLimit limit (20);
            p->saveGuiScaleAutoSaveEnabled (true);
        }
        else
        {
            p->saveGuiScaleAutoSaveEnabled (true);
        }

        EXPECT_EQ (expectedFile().loadFileAsString(), before);
        EXPECT_EQ (expectedFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
            << "a temporary file was left behind";
        // Unsaved, the choice still holds for this editor: its tick follows it.
        EXPECT_TRUE (p->isGuiScaleAutoSaveEnabled());
    }

    // With something in the way of the file, saving does nothing and breaks nothing.
    expectedFile().deleteFile();
    // A directory now occupies the file's path. The save fails, the directory survives, and
    // reading falls back to 100 %.
    expectedFile().createDirectory();
    prefs()->saveDefaultGuiScalePreset ("75");
    EXPECT_TRUE (expectedFile().isDirectory());
    EXPECT_EQ (prefs()->getDefaultGuiScalePreset(), GuiScalePreset::scale100);
}
