// The per-user preferences file, against a temporary config folder.

#include "TestScopes.h"
#include "editor/UserPreferences.h"
#include "topbar/MenuBar.h"

#include <gtest/gtest.h>

namespace
{
struct Preferences : ::testing::Test
{
    ScopedConfigHome home;
    AppInfo info;

    juce::File expectedFile() const
    {
        return home.folder.getChildFile ("VododiRarez/Zeri Za-Rirod/version_1.0.3/Zeri Za-Rirod.settings");
    }

    /** A top bar with its preferences initialised, as the editor leaves it. */
    std::unique_ptr<MenuBar> bar() const
    {
        auto b = std::make_unique<MenuBar>();
        b->userPreferences.initialise (info);
        return b;
    }
};
} // namespace

TEST_F (Preferences, DefaultsWithoutAFileAndNothingCreatedByReading)
{
    auto b = bar();
    EXPECT_EQ (b->getSavedDefaultGuiScalePreset(), GuiScalePreset::scale100);
    EXPECT_FALSE (b->userPreferences.isGuiScaleAutoSaveEnabled());
    EXPECT_EQ (UserPreferences::getSettingsFile (info), expectedFile());
    EXPECT_FALSE (home.folder.getChildFile ("VododiRarez").exists());

    // Before initialisation nothing is read or written at all.
    MenuBar uninitialised;
    uninitialised.userPreferences.saveGuiScaleAutoSaveEnabled (true);
    EXPECT_FALSE (uninitialised.userPreferences.isGuiScaleAutoSaveEnabled());
    EXPECT_FALSE (home.folder.getChildFile ("VododiRarez").exists());
}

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
        auto b = bar();
        b->userPreferences.saveDefaultGuiScalePreset (c.saved);
        const auto xml = juce::parseXML (expectedFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByAttribute ("name", "defaultGuiScalePreset")->getStringAttribute ("val"), c.stored)
            << "saved '" << c.saved << "'";
        EXPECT_EQ (bar()->getSavedDefaultGuiScalePreset(), c.readBack) << "saved '" << c.saved << "'";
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
        expectedFile().replaceWithText (juce::String ("<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"")
                                        + c.handWritten + "\"/></PROPERTIES>");
        EXPECT_EQ (bar()->getSavedDefaultGuiScalePreset(), c.readBack) << c.handWritten;
    }
}

TEST_F (Preferences, FileContentAfterSavingAndOtherVersionsApart)
{
    bar()->userPreferences.saveGuiScaleAutoSaveEnabled (true);

    ASSERT_TRUE (expectedFile().existsAsFile());
    const auto xml = juce::parseXML (expectedFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    EXPECT_EQ (xml->getChildByAttribute ("name", "guiScaleAutoSaveEnabled")->getStringAttribute ("val"), "1");
    EXPECT_TRUE (bar()->userPreferences.isGuiScaleAutoSaveEnabled());

    // Another version keeps its own file and never reads this one.
    AppInfo other;
    other.version = "1.0.4";
    MenuBar otherBar;
    otherBar.userPreferences.initialise (other);
    EXPECT_FALSE (otherBar.userPreferences.isGuiScaleAutoSaveEnabled());
    EXPECT_NE (UserPreferences::getSettingsFile (other), expectedFile());
}

TEST_F (Preferences, SavesKeepEveryOtherKey)
{
    expectedFile().create();
    expectedFile().replaceWithText (
        "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"someoneElse\" val=\"kept\"/></PROPERTIES>");

    // Two editors open at once, each saving one key after the other has read the file.
    auto first = bar(), second = bar();
    EXPECT_FALSE (first->userPreferences.isGuiScaleAutoSaveEnabled());
    EXPECT_FALSE (second->userPreferences.isGuiScaleAutoSaveEnabled());
    first->userPreferences.saveDefaultGuiScalePreset ("75");
    second->userPreferences.saveGuiScaleAutoSaveEnabled (true);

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

    for (const auto& original : { good, notOurs })
    {
        expectedFile().create();
        expectedFile().replaceWithText (original);
        const auto before = expectedFile().loadFileAsString();
        auto b = bar();

        if (original == good)
        {
            // The disk fills up part way through the write.
            const ScopedFileSizeLimit limit (20);
            b->userPreferences.saveGuiScaleAutoSaveEnabled (true);
        }
        else
        {
            b->userPreferences.saveGuiScaleAutoSaveEnabled (true);
        }

        EXPECT_EQ (expectedFile().loadFileAsString(), before);
        EXPECT_EQ (expectedFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
            << "a temporary file was left behind";
        // Unsaved, the choice still holds for this editor: its tick follows it.
        EXPECT_TRUE (b->userPreferences.isGuiScaleAutoSaveEnabled());
    }

    // With something in the way of the file, saving does nothing and breaks nothing.
    expectedFile().deleteFile();
    expectedFile().createDirectory();
    bar()->userPreferences.saveDefaultGuiScalePreset ("75");
    EXPECT_TRUE (expectedFile().isDirectory());
    EXPECT_EQ (bar()->getSavedDefaultGuiScalePreset(), GuiScalePreset::scale100);
}
