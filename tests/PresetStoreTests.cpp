/*
 * Tests the per-user preset store through both PresetManager and the processor: where its
 * directory lives, how typed names become file names, what the listing shows, the exact file text,
 * and what save, load, rename and delete return and change. Each test gets a fresh temporary
 * folder set as XDG_CONFIG_HOME, so every preset path lands inside it, and TearDown deletes it.
 * Snapshots taken before and after each call check that a failing call leaves parameters, the
 * preset record, the window size and the undo history exactly as they were.
 */
#include "ProcessorHarness.h"
#include "ProcessorSnapshot.h"
#include "TemporaryHome.h"
#include "TestScopes.h"
#include "plugin/base/StateXml.h"
#include "plugin/base/UserDataDirectory.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>


namespace
{
/** Gives each test its own empty per-user data directory. */
class PresetStore : public ::testing::Test
{
protected:
    // Members initialise in declaration order, so this folder exists before env reads its path on
    // the next line.
    juce::File configHome = createTemporaryFolder ("zeri-config");
    ScopedEnv env { "XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8() };
    PresetManager store { AppInfo() };
    ProcessorHarness h;
    ZeriZaRirodAudioProcessor& p = *h.processor;

    // Removes everything the test wrote, including preset folders for other versions.
    void TearDown() override { configHome.deleteRecursively(); }

    juce::File presetDir() const { return store.getPresetDirectory(); }

    // Lists what is directly in the preset directory, not its subfolders, so a test can check that
    // no stray or temporary file is left behind.
    juce::StringArray filesOnDisk() const
    {
        juce::StringArray names;
        for (const auto& f : presetDir().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        // The argument makes the sort ignore case, which is why "heavy.xml" comes after "Beta.xml"
        // in the expected lists below.
        names.sort (true);
        return names;
    }
};
} // namespace

// The store rereads the variable on each call: when it is unset or relative, the store falls back
// to ".config" under the home directory.
TEST_F (PresetStore, DirectoryFollowsTheUsersConfigHome)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto below = [] (const juce::File& root) {
        return root.getChildFile ("VododiRarez/Zeri Za-Rirod/version_1.0.3");
    };

    EXPECT_EQ (store.getBaseDirectory(), below (configHome));
    EXPECT_EQ (store.getPresetDirectory(), below (configHome).getChildFile ("Presets"));
    // The free helper and the store must agree, so other per-user data sits beside the presets.
    EXPECT_EQ (getProductDataDirectory (AppInfo()), store.getBaseDirectory());

    {
        ScopedEnv unset ("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ (store.getBaseDirectory(), below (home.getChildFile (".config")));
    }
    {
        ScopedEnv relative ("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ (store.getBaseDirectory(), below (home.getChildFile (".config")));
    }
}

TEST_F (PresetStore, FileNaming)
{
    // Each pair is a typed name and the file name expected for it. Characters outside the kept set
    // are dropped and the ends are trimmed. "Vocal: Take 2!" loses ':' and '!', "Café" loses 'é',
    // and "../../etc/passwd" loses its dots and slashes. A name that ends up empty becomes
    // "Preset".
    const std::pair<const char*, const char*> cases[] = {
        { "Vocal: Take 2!", "Vocal Take 2.xml" },
        { "  Pop  ", "Pop.xml" },
        { "???", "Preset.xml" },
        { "", "Preset.xml" },
        { "Café", "Caf.xml" },
        { "Lead_vox - dry", "Lead_vox - dry.xml" },
        { "../../etc/passwd", "etcpasswd.xml" },
        { "Great take !", "Great take.xml" }, // no space left dangling at either end
        { "¡ Hola", "Hola.xml" },
    };

    for (const auto& [name, fileName] : cases)
    {
        SCOPED_TRACE (name);
        // The literals hold UTF-8 bytes such as 'é', so they are decoded as UTF-8 rather than
        // taken byte by byte.
        const auto file = store.getPresetFile (juce::String::fromUTF8 (name));
        EXPECT_EQ (file.getFileName(), fileName);
        // Even the path-like name must resolve to a file directly inside the preset directory.
        EXPECT_EQ (file.getParentDirectory(), presetDir());
    }
}

// Only regular ".xml" files directly in the directory are listed, without their extension and
// sorted ignoring case. The subfolder and its file, "notes.txt", "old.xml.bak" and the folder
// named "folder.xml" are all skipped.
TEST_F (PresetStore, ListingIsSortedAndSkipsOtherFiles)
{
    // Listing a directory that does not exist yet gives an empty list, not a failure.
    EXPECT_TRUE (p.getUserPresetNames().isEmpty()); // no directory yet

    ASSERT_TRUE (presetDir().getChildFile ("sub").createDirectory());
    for (const char* name : { "gamma.xml", "Beta.xml", "alpha.xml", "notes.txt", "old.xml.bak", "sub/inner.xml" })
        ASSERT_TRUE (presetDir().getChildFile (name).replaceWithText ("<PARAMETERS/>"));
    ASSERT_TRUE (presetDir().getChildFile ("folder.xml").createDirectory());

    // Another version keeps its presets apart.
    AppInfo older;
    older.version = "1.0.2";
    // A manager built for version 1.0.2 saves under its own version folder, so this preset must
    // not appear in the list.
    ASSERT_TRUE (PresetManager (older).savePreset ("Elsewhere", p.createFullState()));

    EXPECT_EQ (p.getUserPresetNames(), juce::StringArray ({ "alpha", "Beta", "gamma" }));
}

// Pins the exact bytes of a saved file: an XML declaration, CRLF line endings, wrapped attributes,
// and parameters ordered by id. The record attributes hold the defaults: the name "Presets", not a
// user preset, not modified. The attack value shows the float 0.32 widened to double.
TEST_F (PresetStore, FileText)
{
    ASSERT_TRUE (p.saveUserPreset ("Plain"));

    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<PARAMETERS uiCurrentPresetName=\"Presets\" uiCurrentPresetIsUser=\"0\" uiCurrentPresetModified=\"0\"\r\n"
        "            uiSavedWindowWidth=\"980.0\" uiSavedWindowHeight=\"620.0\" uiSavedWindowSizeSet=\"0\">\r\n"
        "  <PARAM id=\"amount\" value=\"50.0\"/>\r\n"
        "  <PARAM id=\"attack\" value=\"0.3199999928474426\"/>\r\n"
        "  <PARAM id=\"focus\" value=\"50.0\"/>\r\n"
        "  <PARAM id=\"frequency\" value=\"6500.0\"/>\r\n"
        "  <PARAM id=\"mix\" value=\"100.0\"/>\r\n"
        "  <PARAM id=\"monitor\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"power\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"range\" value=\"8.0\"/>\r\n"
        "  <PARAM id=\"release\" value=\"48.0\"/>\r\n"
        "  <PARAM id=\"threshold\" value=\"-30.0\"/>\r\n"
        "</PARAMETERS>\r\n";

    EXPECT_EQ (presetDir().getChildFile ("Plain.xml").loadFileAsString(), expected);
    // The save must leave only the final file, with no temporary file beside it.
    EXPECT_EQ (filesOnDisk(), juce::StringArray ("Plain.xml")); // nothing temporary left behind
}

// After a save, the record shows the name as typed while the file uses the cleaned name. The
// record becomes a user preset and the save adds no undo step.
TEST_F (PresetStore, SaveSetsTheRecordAndReplacesEarlierFiles)
{
    p.setCurrentPresetInfo ("Heavy Ess", false, true);
    h.set (Param::amount, 61);

    ASSERT_TRUE (p.saveUserPreset ("Vocal: Take 2!"));
    EXPECT_EQ (p.getUserPresetNames(), juce::StringArray ("Vocal Take 2"));
    EXPECT_EQ (p.getCurrentPresetDisplayName(), "Vocal: Take 2!");
    EXPECT_TRUE (p.isCurrentPresetUser());
    EXPECT_FALSE (p.canUndo());

    // The file remembers the record as it was before the save.
    const auto saved = juce::parseXML (presetDir().getChildFile ("Vocal Take 2.xml"));
    ASSERT_NE (saved, nullptr);
    // The file stores the record from before the save, so it holds "Heavy Ess" and not the new
    // name.
    EXPECT_EQ (saved->getStringAttribute ("uiCurrentPresetName"), "Heavy Ess");

    h.set (Param::amount, 72);
    // "Vocal Take 2" cleans to the same file name, so this save overwrites the earlier file rather
    // than adding a second one.
    ASSERT_TRUE (p.saveUserPreset ("Vocal Take 2"));
    EXPECT_EQ (p.getUserPresetNames(), juce::StringArray ("Vocal Take 2"));

    h.set (Param::amount, 5);
    ASSERT_TRUE (p.loadUserPreset ("Vocal Take 2"));
    EXPECT_FLOAT_EQ (h.get (Param::amount), 72);
}

// The longest name is "A" followed by maxPresetNameLength - 1 '!' characters, which makes exactly
// the maximum length but cleans to just "A.xml". So the limit is checked on the typed name, not on
// the file name.
TEST_F (PresetStore, NamesLongerThanAnyoneTypesAreRefused)
{
    // The dropped characters keep the file name short, so only the name's length counts.
    const auto longest = "A" + juce::String::repeatedString ("!", stateXml::maxPresetNameLength - 1);
    const auto longer = longest + "!";

    ASSERT_TRUE (p.saveUserPreset (longest));
    EXPECT_EQ (p.getCurrentPresetName(), longest);

    // Our own state with the longest name is one the reader takes back.
    juce::MemoryBlock blob;
    // The processor state carrying a maximum-length name must load back into a second processor
    // with that name intact.
    p.getStateInformation (blob);
    ProcessorHarness other;
    other.processor->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (other.processor->getCurrentPresetName(), longest);

    // This gives the rename calls a real source preset, and the edit that follows makes the
    // snapshot differ from the state just saved.
    ASSERT_TRUE (p.saveUserPreset ("Other"));
    h.set (Param::amount, 33);
    const auto before = Snapshot::of (p);
    const auto files = filesOnDisk();

    // Every call that takes a name one character over the limit fails before touching state or
    // disk, whether the long name is the source or the target.
    EXPECT_FALSE (p.saveUserPreset (longer));
    EXPECT_FALSE (p.loadUserPreset (longer));
    EXPECT_FALSE (p.renameUserPreset ("Other", longer));
    EXPECT_FALSE (p.renameUserPreset (longer, "B"));
    EXPECT_FALSE (p.deleteUserPreset (longer));
    EXPECT_TRUE (Snapshot::of (p) == before);
    EXPECT_EQ (filesOnDisk(), files);
}

// Load, delete and rename need the directory to exist already, while save creates it.
TEST_F (PresetStore, WithoutADirectoryOnlySaveSucceeds)
{
    ASSERT_FALSE (presetDir().exists());
    EXPECT_FALSE (p.loadUserPreset ("Any"));
    EXPECT_FALSE (p.deleteUserPreset ("Any"));
    EXPECT_FALSE (p.renameUserPreset ("Any", "Other"));
    EXPECT_TRUE (p.saveUserPreset ("Any"));
    EXPECT_TRUE (presetDir().getChildFile ("Any.xml").existsAsFile());
}

// Load, undo and redo move the parameter values, the preset record and the saved window size
// together as one step.
TEST_F (PresetStore, LoadUndoRedoMovesValuesAndRecordTogether)
{
    h.set (Param::frequency, 9000);
    p.savedWindowWidth = 1300;
    p.savedWindowSizeSet = true;
    ASSERT_TRUE (p.saveUserPreset ("Bright"));

    h.set (Param::frequency, 3000);
    p.savedWindowSizeSet = false;
    p.setCurrentPresetInfo ("Heavy Ess", false, true);
    const auto before = Snapshot::of (p);

    ASSERT_TRUE (p.loadUserPreset ("Bright"));
    EXPECT_FLOAT_EQ (h.get (Param::frequency), 9000);
    EXPECT_TRUE (p.savedWindowSizeSet); // the window size travels with the file
    EXPECT_EQ (p.getCurrentPresetDisplayName(), "Bright");
    EXPECT_TRUE (p.isCurrentPresetUser());
    EXPECT_EQ (p.undoManager.getUndoDescriptions(), juce::StringArray ("Load User Preset"));
    const auto loaded = Snapshot::of (p);

    // Undo brings back the earlier record as well as the values: "Heavy Ess", not a user preset,
    // modified, shown with " *".
    p.performUndo();
    EXPECT_TRUE (Snapshot::of (p) == before);
    EXPECT_EQ (p.getCurrentPresetDisplayName(), "Heavy Ess *");

    p.performRedo();
    EXPECT_TRUE (Snapshot::of (p) == loaded);
}

// Loading a file whose values and record already match the current state records no undo step.
TEST_F (PresetStore, LoadRecordsAStepOnlyWhenTheStateChanges)
{
    ASSERT_TRUE (p.saveUserPreset ("Same"));
    ASSERT_TRUE (p.loadUserPreset ("Same"));
    EXPECT_FALSE (p.canUndo());

    // Equal values under another name: the record differs, so it is a step.
    ASSERT_TRUE (p.saveUserPreset ("Twin"));
    // The values still match "Twin", but the record names "Same", so this load changes something
    // and adds one step.
    p.setCurrentPresetInfo ("Same", true, false);
    ASSERT_TRUE (p.loadUserPreset ("Twin"));
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
}

// A file with broken XML, an empty file, a folder named like a preset, and a missing file must
// each make the load fail and change nothing.
TEST_F (PresetStore, UnreadableFilesChangeNothing)
{
    ASSERT_TRUE (presetDir().createDirectory());
    ASSERT_TRUE (presetDir().getChildFile ("Garbage.xml").replaceWithText ("this is not <xml"));
    ASSERT_TRUE (presetDir().getChildFile ("Empty.xml").create());
    ASSERT_TRUE (presetDir().getChildFile ("Folder.xml").createDirectory());

    h.set (Param::focus, 77);
    p.setCurrentPresetInfo ("Mine", true, true);
    const auto before = Snapshot::of (p);

    for (const char* name : { "Garbage", "Empty", "Folder", "Missing" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (p.loadUserPreset (name));
        EXPECT_TRUE (Snapshot::of (p) == before);
    }
}

// Each case runs a delete or a rename on a freshly saved set of Alpha, Beta and heavy. The record
// is set to "current", as a modified user preset.
TEST_F (PresetStore, DeleteAndRenameResultsAndRecord)
{
    enum Kind
    {
        deleting,
        renaming
    };
    struct Case
    {
        const char* name;
        Kind kind;
        const char* from;
        const char* to;
        const char* current; // a user preset, marked modified
        bool result;
        const char* display;
        const char* files;
    };
    // The name in the record counts as a match when it cleans to the file being acted on, ignoring
    // case, as "Beta!" does for Beta. Deleting the matched preset resets the display to "Presets".
    // Renaming it moves the record to the new name and keeps it modified. A rename is refused when
    // the target is an existing file, the same file, or a name that cleans to nothing.
    const Case cases[] = {
        { "delete the current preset", deleting, "Alpha", "", "Alpha", true, "Presets", "Beta.xml heavy.xml" },
        { "delete another preset", deleting, "Beta", "", "Alpha", true, "Alpha *", "Alpha.xml heavy.xml" },
        { "delete compares the record ignoring case", deleting, "heavy", "", "Heavy", true, "Presets",
          "Alpha.xml Beta.xml" },
        { "delete through the listed name", deleting, "Beta", "", "Beta!", true, "Presets", "Alpha.xml heavy.xml" },
        { "delete a missing preset", deleting, "Gamma", "", "Alpha", false, "Alpha *",
          "Alpha.xml Beta.xml heavy.xml" },
        { "rename the current preset", renaming, "Alpha", "Gamma: 3", "Alpha", true, "Gamma: 3 *",
          "Beta.xml Gamma 3.xml heavy.xml" },
        { "rename another preset", renaming, "Beta", "Gamma", "Alpha", true, "Alpha *",
          "Alpha.xml Gamma.xml heavy.xml" },
        { "rename onto an existing preset", renaming, "Alpha", "Beta", "Alpha", false, "Alpha *",
          "Alpha.xml Beta.xml heavy.xml" },
        { "rename onto the same file", renaming, "Alpha", "Alpha!", "Alpha", false, "Alpha *",
          "Alpha.xml Beta.xml heavy.xml" },
        { "rename to a blank name", renaming, "Alpha", "   ", "Alpha", false, "Alpha *",
          "Alpha.xml Beta.xml heavy.xml" },
        { "rename a missing preset", renaming, "Gamma", "Delta", "Alpha", false, "Alpha *",
          "Alpha.xml Beta.xml heavy.xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty directory, so earlier cases cannot affect its expected
        // file list.
        presetDir().deleteRecursively();
        for (const char* name : { "Alpha", "Beta", "heavy" })
            ASSERT_TRUE (p.saveUserPreset (name));
        p.setCurrentPresetInfo (c.current, true, true);
        const auto valuesBefore = Snapshot::of (p).values;

        const bool result = c.kind == deleting ? p.deleteUserPreset (c.from) : p.renameUserPreset (c.from, c.to);

        EXPECT_EQ (result, c.result);
        EXPECT_EQ (p.getCurrentPresetDisplayName(), c.display);
        EXPECT_EQ (filesOnDisk().joinIntoString (" "), c.files);
        // Delete and rename only touch files and the record: the values stay the same and no undo
        // step is added.
        EXPECT_EQ (Snapshot::of (p).values, valuesBefore);
        EXPECT_FALSE (p.canUndo());
    }
}

// Save must fail when it cannot create the directory, and it must leave the record and the
// blocking file as they were.
TEST_F (PresetStore, UnwritableDirectoryFailsAndKeepsTheRecord)
{
    // A plain file where the preset folder belongs: nothing can be created there.
    ASSERT_TRUE (presetDir().getParentDirectory().createDirectory());
    ASSERT_TRUE (presetDir().replaceWithText ("in the way"));
    p.setCurrentPresetInfo ("Heavy Ess", false, true);
    const auto before = Snapshot::of (p);

    EXPECT_FALSE (p.saveUserPreset ("Mine"));
    EXPECT_TRUE (Snapshot::of (p) == before);
    EXPECT_EQ (presetDir().loadFileAsString(), "in the way");
}

TEST_F (PresetStore, SaveCutShortKeepsTheOldFile)
{
    ASSERT_TRUE (p.saveUserPreset ("Keep"));
    const auto file = presetDir().getChildFile ("Keep.xml");
    const auto original = file.loadFileAsString();

    h.set (Param::amount, 3);
    p.setCurrentPresetInfo ("Other", false, true);
    // The lambda ends the size limit as soon as the save returns, so the checks after it run
    // without the limit.
    const bool saved = [&]
    {
        // The write stops part way, as on a full disk.
        const ScopedFileSizeLimit limit (100);
        return p.saveUserPreset ("Keep");
    }();

    // A failed write leaves the old "Keep.xml" text as it was, leaves no partial file, and leaves
    // the record on "Other *".
    EXPECT_FALSE (saved);
    EXPECT_EQ (file.loadFileAsString(), original);
    EXPECT_EQ (filesOnDisk(), juce::StringArray ("Keep.xml"));
    EXPECT_EQ (p.getCurrentPresetDisplayName(), "Other *");
}
