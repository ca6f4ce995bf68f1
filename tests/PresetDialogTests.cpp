// Presets from the top bar through the real menu and dialogs, in a window on
// an X server, with pointer and key events the server makes. Each flow is
// checked on disk, on the preset button and in the history.

#include "EditorWindow.h"
#include "presets/PresetManager.h"
#include "topbar/PresetMenuIds.h"

#include <X11/keysym.h>

namespace
{
const juce::String buttonSuffix = "  " + juce::String::charToString ((juce::juce_wchar) 0x25BE);

struct PresetWindow : EditorWindow
{
    PresetWindow() { open(); }

    MenuBar& bar() { return editor->getMenuBar(); }
    juce::File folder() const { return PresetManager (AppInfo()).getPresetDirectory(); }
    juce::File file (const juce::String& name) const { return folder().getChildFile (name + ".xml"); }
    juce::StringArray names() const { return p.getUserPresetNames(); }

    juce::String shown()
    {
        bar().timerCallback();
        return bar().presetButton.getButtonText();
    }

    /** A user preset on disk whose Amount tells it apart. */
    void makePreset (const juce::String& name, float amount)
    {
        h.set (Param::amount, amount);
        ASSERT_TRUE (p.saveUserPreset (name));
    }

    float storedAmount (const juce::String& name) const
    {
        auto tree = PresetManager (AppInfo()).loadPreset (name);
        auto param = tree.getChildWithProperty ("id", "amount");
        return (float) param.getProperty ("value", -1.0f);
    }

    /** The one alert window open, once it is the one titled so (the dialog
        before it closes asynchronously, a moment after it was answered) and
        the X server shows it: what a user sees before pressing a key. */
    juce::AlertWindow* dialog (const juce::String& title)
    {
        auto* w = shownDialog (title);
        EXPECT_NE (w, nullptr) << "no dialog " << title << " on screen";
        return w;
    }

    bool noDialog() { return XInput::waitFor ([] { return XInput::findAlertWindows().isEmpty(); }, 5000); }

    /** A key pressed in the open dialog, as a user presses it: no click first. */
    void press (unsigned long key) { XInput::pressKey (key); }

    /** Types a name over the proposed one (which the dialog offers selected),
        then presses Return. */
    void typeName (const juce::String& name)
    {
        XInput::type (name);
        XInput::pressKey (XK_Return);
    }

    /** The dialog so titled once the X server shows it, and not a moment
        later: what a user sees before typing. */
    juce::AlertWindow* shownDialog (const juce::String& title)
    {
        juce::AlertWindow* found = nullptr;
        XInput::waitFor (
            [&]
            {
                const auto windows = XInput::findAlertWindows();
                found = windows.size() == 1 && windows.getLast()->getName() == title ? windows.getLast() : nullptr;
                return found != nullptr && XInput::viewableBounds (*found).has_value();
            },
            5000);
        return found;
    }

    /** Where the dialog's window is, against the editor's, on the X server. */
    void expectCentredOnEditor (juce::AlertWindow& w)
    {
        const auto dialogBounds = XInput::viewableBounds (w), editorBounds = XInput::viewableBounds (*editor);
        ASSERT_TRUE (dialogBounds.has_value() && editorBounds.has_value());
        const auto offset = dialogBounds->getCentre() - editorBounds->getCentre();
        EXPECT_LE (std::abs (offset.x), 1) << "dialog at " << dialogBounds->toString() << ", editor at " << editorBounds->toString();
        EXPECT_LE (std::abs (offset.y), 1) << "dialog at " << dialogBounds->toString() << ", editor at " << editorBounds->toString();

        // Laid out for the size it is shown at: its buttons, which it places
        // when it paints, below the name field.
        if (auto* field = w.getTextEditor ("presetName"))
            for (auto* c : w.getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (c))
                    EXPECT_TRUE (XInput::waitFor ([&] { return b->getY() >= field->getBottom(); }, 3000))
                        << b->getButtonText() << " at " << b->getBounds().toString() << " over the field at "
                        << field->getBounds().toString();
    }

    juce::String fieldText (juce::AlertWindow* w) { return w->getTextEditorContents ("presetName"); }

    /** Checks the success message, then answers it with Return. */
    void dismissSuccess (const juce::String& message)
    {
        auto* w = dynamic_cast<PresetDialog*> (dialog ("Success"));
        ASSERT_NE (w, nullptr);
        EXPECT_EQ (w->getMessage(), message);
        press (XK_Return);
        EXPECT_TRUE (noDialog());
    }

    /** Answers the one open dialog with a click on its button of that text. */
    void clickButton (const juce::String& text)
    {
        auto* w = XInput::findAlertWindows().getLast();
        ASSERT_NE (w, nullptr);
        for (auto* c : w->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == text)
                return XInput::click (*b);
        FAIL() << "no button " << text;
    }
};

// Places of items in the preset menu window: the header, seven factory
// presets, then a separator, the user header and one entry per user preset.
constexpr int firstFactoryItem = 1, firstUserItem = 10;
constexpr int loadItem = 0, renameItem = 1, deleteItem = 2;
} // namespace

TEST (PresetDialogs, MenuStructureIdsAndTicks)
{
    PresetWindow t;

    const auto items = [&]
    {
        juce::StringArray rows;
        const auto menu = t.bar().createPresetMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& i = it.getItem();
            rows.add ((i.isSeparator ? juce::String ("---") : i.text) + (i.isSectionHeader ? " (header)" : "")
                      + (i.itemID != 0 ? " " + juce::String (i.itemID) : "") + (i.isTicked ? " ticked" : ""));
        }
        return rows;
    };

    auto rows = items();
    ASSERT_EQ (rows.size(), 8) << rows.joinIntoString ("|");
    EXPECT_EQ (rows[0], "Factory Presets (header)");
    EXPECT_EQ (rows[1], t.p.getFactoryPresetNames()[0] + " 1000");
    EXPECT_EQ (rows[7], t.p.getFactoryPresetNames()[6] + " 1006");

    // A factory preset is ticked, also when modified; a user preset is not marked.
    t.p.applyFactoryPreset ("Heavy Ess");
    t.h.set (Param::threshold, -12.0f);
    const auto heavy = t.p.getFactoryPresetNames().indexOf ("Heavy Ess");
    EXPECT_EQ (items()[1 + heavy], "Heavy Ess " + juce::String (1000 + heavy) + " ticked");

    t.makePreset ("Beta", 20.0f);
    t.makePreset ("Alpha", 10.0f);
    rows = items();
    EXPECT_EQ (rows.joinIntoString ("|").fromFirstOccurrenceOf (t.p.getFactoryPresetNames()[6] + " 1006|", false, false),
               "---|User Presets (header)|Alpha|Load 2000|Rename 5000|Delete 8000|Beta|Load 2001|Rename 5001|Delete 8001");
    EXPECT_FALSE (rows.joinIntoString ("|").contains ("ticked"));

    // Through the real menu: "Rename" of Beta opens the dialog filled with its name.
    EditorWindow::chooseFromMenu (t.bar().presetButton, { firstUserItem + 1, renameItem });
    auto* w = t.dialog ("Rename Preset");
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (t.fieldText (w), "Beta");
    t.press (XK_Escape);
    EXPECT_TRUE (t.noDialog());
    EXPECT_EQ (t.names(), juce::StringArray ("Alpha", "Beta"));

    // A factory item applies at once, and the button says so without waiting for the timer.
    EditorWindow::chooseFromMenu (t.bar().presetButton, { firstFactoryItem });
    EXPECT_EQ (t.bar().presetButton.getButtonText(), t.p.getFactoryPresetNames()[0] + buttonSuffix);
    EXPECT_EQ (t.p.undoManager.getUndoDescription(), "Factory Preset");

    // Load through the sub-menu.
    EditorWindow::chooseFromMenu (t.bar().presetButton, { firstUserItem, loadItem });
    EXPECT_EQ (t.bar().presetButton.getButtonText(), "Alpha" + buttonSuffix);
    EXPECT_FLOAT_EQ (t.h.get (Param::amount), 10.0f);
    EXPECT_EQ (t.p.undoManager.getUndoDescription(), "Load User Preset");
}

TEST (PresetMenuIds, NeverCollideWhateverTheCounts)
{
    using namespace PresetMenuIds;
    std::set<int> seen;

    for (auto kind : { Kind::factory, Kind::load, Kind::rename, Kind::remove })
        for (int index : { 0, 1, 999, 1000, 1001, 2999, 3000, 3001, 5000, 100000 })
        {
            const auto id = idFor (kind, index);
            EXPECT_TRUE (seen.insert (id).second) << "id " << id << " given twice";
            const auto back = decode (id);
            EXPECT_EQ (back.kind, kind) << id;
            EXPECT_EQ (back.index, index) << id;
        }

    EXPECT_EQ (idFor (Kind::rename, 1), 5001);
    // Below the first range, the first id past the Delete range, between it and
    // the overflow band, negative, and an overflow id whose index belongs in a
    // range of its own (Load of preset 5 is 2005, never this).
    for (int unused : { 0, 999, 11000, 910000, -5, 1000000 + 4 * 5 + (int) Kind::load })
        EXPECT_EQ (decode (unused).kind, Kind::none) << unused;
}

TEST (PresetDialogs, SaveProposesAFreeNameAndAsksBeforeReplacing)
{
    PresetWindow t;

    // The first save proposes "MyPreset" and writes it.
    XInput::click (t.bar().saveButton);
    auto* w = t.dialog ("Save Preset");
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (t.fieldText (w), "MyPreset");
    t.press (XK_Return);
    t.dismissSuccess ("Preset \"MyPreset\" has been saved.");
    EXPECT_TRUE (t.file ("MyPreset").existsAsFile());
    EXPECT_EQ (t.shown(), "MyPreset" + buttonSuffix);

    // With "MyPreset" and "mypreset1" taken (and no user preset current) the next is "MyPreset2".
    t.makePreset ("mypreset1", 5.0f);
    t.p.applyFactoryPreset ("Heavy Ess");
    XInput::click (t.bar().saveButton);
    w = t.dialog ("Save Preset");
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (t.fieldText (w), "MyPreset2");

    // Only spaces: nothing happens.
    t.typeName ("   ");
    EXPECT_TRUE (t.noDialog());
    EXPECT_EQ (t.names(), juce::StringArray ("MyPreset", "mypreset1"));

    // A current user preset is proposed by its name.
    t.makePreset ("Alpha", 10.0f);
    XInput::click (t.bar().saveButton);
    w = t.dialog ("Save Preset");
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (t.fieldText (w), "Alpha");
    t.press (XK_Escape);
    EXPECT_TRUE (t.noDialog());

    // Saving over an existing name, or a name stored in the same file, asks first.
    const auto original = t.file ("Alpha").loadFileAsString();
    t.h.set (Param::amount, 77.0f);

    for (const auto* typed : { "Alpha", "alpha", "Alpha!" })
    {
        SCOPED_TRACE (typed);
        XInput::click (t.bar().saveButton);
        t.dialog ("Save Preset");
        t.typeName (typed);
        auto* question = dynamic_cast<PresetDialog*> (t.dialog ("Overwrite Preset?"));
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getMessage(), "A preset named \"Alpha\" already exists.\nDo you want to overwrite it?");
        t.clickButton ("Cancel");
        EXPECT_TRUE (t.noDialog());
        EXPECT_EQ (t.file ("Alpha").loadFileAsString(), original);
    }

    // Overwriting replaces the preset the question named, whatever the case
    // or the characters the file name leaves out.
    for (const auto* typed : { "alpha", "Alpha!" })
    {
        SCOPED_TRACE (typed);
        t.h.set (Param::amount, typed[0] == 'a' ? 66.0f : 77.0f);
        XInput::click (t.bar().saveButton);
        t.dialog ("Save Preset");
        t.typeName (typed);
        t.dialog ("Overwrite Preset?");
        t.clickButton ("Overwrite");
        t.dismissSuccess ("Preset \"Alpha\" has been saved.");
        EXPECT_FLOAT_EQ (t.storedAmount ("Alpha"), typed[0] == 'a' ? 66.0f : 77.0f);
        EXPECT_EQ (t.names(), juce::StringArray ("Alpha", "MyPreset", "mypreset1"));
    }
}

// A user's rhythm, with no help from the test: click, then type the moment the
// dialog is on screen, without clicking into it, and answer every dialog with
// the keyboard; ten times over for both dialogs that take a name. CTest runs
// this on a bare X server, under a window manager, and with every core busy.
TEST (PresetDialogs, TypedNamesArriveTheMomentTheDialogIsShown)
{
    PresetWindow t;

    const auto answerSuccess = [&] (const juce::String& message)
    {
        auto* w = dynamic_cast<PresetDialog*> (t.shownDialog ("Success"));
        ASSERT_NE (w, nullptr);
        t.expectCentredOnEditor (*w);
        EXPECT_EQ (w->getMessage(), message);
        t.press (XK_Return);
        EXPECT_TRUE (t.noDialog());
    };

    for (int i = 0; i < 10; ++i)
    {
        const auto taken = "Take " + juce::String (i), kept = "Kept " + juce::String (i);
        SCOPED_TRACE (taken.toStdString());

        XInput::click (t.bar().saveButton);
        auto* w = t.shownDialog ("Save Preset");
        ASSERT_NE (w, nullptr);
        t.expectCentredOnEditor (*w);
        t.typeName (taken);
        answerSuccess ("Preset \"" + taken + "\" has been saved.");
        EXPECT_TRUE (t.file (taken).existsAsFile()) << t.names().joinIntoString (", ").toStdString();

        // The user presets sort as Kept 0 .. Kept i-1, then Take i.
        EditorWindow::chooseFromMenu (t.bar().presetButton, { firstUserItem + i, renameItem });
        w = t.shownDialog ("Rename Preset");
        ASSERT_NE (w, nullptr);
        t.expectCentredOnEditor (*w);
        t.typeName (kept);
        answerSuccess ("Preset \"" + taken + "\" was renamed to \"" + kept + "\".");
        EXPECT_TRUE (t.file (kept).existsAsFile()) << t.names().joinIntoString (", ").toStdString();
        EXPECT_FALSE (t.file (taken).existsAsFile());
    }
}

TEST (PresetDialogs, RenameOverAnotherPresetLosesNothing)
{
    PresetWindow t;
    t.makePreset ("Alpha", 10.0f);
    t.makePreset ("Beta", 20.0f);

    // A change of letter case is no rename.
    t.bar().renamePresetWithOverwritePrompt ("Beta", "beta");
    EXPECT_TRUE (t.noDialog());
    EXPECT_EQ (t.names(), juce::StringArray ("Alpha", "Beta"));

    // Beta onto Alpha: asked, then Alpha holds Beta's settings and nothing else is left.
    EditorWindow::chooseFromMenu (t.bar().presetButton, { firstUserItem + 1, renameItem });
    t.dialog ("Rename Preset");
    t.typeName ("Alpha");
    t.dialog ("Overwrite Preset?");
    t.press (XK_Return);
    t.dismissSuccess ("Preset \"Beta\" was renamed to \"Alpha\".");
    EXPECT_EQ (t.names(), juce::StringArray ("Alpha"));
    EXPECT_FLOAT_EQ (t.storedAmount ("Alpha"), 20.0f);
    // Beta was current, so the record follows it to its new name.
    EXPECT_EQ (t.shown(), "Alpha" + buttonSuffix);

    // With a backup name taken, the next free one is used and the old backup stays.
    t.makePreset ("Alpha__backup", 30.0f);
    t.makePreset ("Gamma", 40.0f);
    t.p.applyFactoryPreset ("Heavy Ess");
    t.bar().showRenamePresetDialog ("Gamma");
    t.dialog ("Rename Preset");
    t.typeName ("Alpha");
    t.dialog ("Overwrite Preset?");
    t.clickButton ("Overwrite");
    t.dismissSuccess ("Preset \"Gamma\" was renamed to \"Alpha\".");
    EXPECT_EQ (t.names(), juce::StringArray ("Alpha", "Alpha__backup"));
    EXPECT_FLOAT_EQ (t.storedAmount ("Alpha"), 40.0f);
    EXPECT_FLOAT_EQ (t.storedAmount ("Alpha__backup"), 30.0f);

    // The replaced preset was current: the record follows it to the backup and
    // is reset when the backup goes.
    t.makePreset ("Delta", 50.0f);
    ASSERT_TRUE (t.p.loadUserPreset ("Alpha"));
    t.bar().showRenamePresetDialog ("Delta");
    t.dialog ("Rename Preset");
    t.typeName ("Alpha");
    t.dialog ("Overwrite Preset?");
    t.press (XK_Return);
    t.dismissSuccess ("Preset \"Delta\" was renamed to \"Alpha\".");
    EXPECT_EQ (t.shown(), "Presets" + buttonSuffix);

    // The second rename fails (something now stands where Epsilon's file was):
    // the replaced preset is put back, byte for byte.
    t.makePreset ("Epsilon", 60.0f);
    const auto alpha = t.file ("Alpha").loadFileAsString();
    t.bar().showRenamePresetDialog ("Epsilon");
    t.dialog ("Rename Preset");
    t.typeName ("Alpha");
    t.dialog ("Overwrite Preset?");
    ASSERT_TRUE (t.file ("Epsilon").deleteFile());
    ASSERT_TRUE (t.file ("Epsilon").createDirectory());
    t.press (XK_Return);
    EXPECT_TRUE (t.noDialog()) << "a failure shows nothing";
    EXPECT_EQ (t.file ("Alpha").loadFileAsString(), alpha);
    EXPECT_EQ (t.names(), juce::StringArray ("Alpha", "Alpha__backup"));
}

TEST (PresetDialogs, DeleteAsksByNameAndResetsTheRecord)
{
    PresetWindow t;
    t.makePreset ("Alpha", 10.0f);
    t.makePreset ("Beta", 20.0f);

    EditorWindow::chooseFromMenu (t.bar().presetButton, { firstUserItem + 1, deleteItem });
    auto* question = dynamic_cast<PresetDialog*> (t.dialog ("Delete Preset?"));
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getMessage(), "Are you sure you want to delete \"Beta\"?");
    t.clickButton ("Cancel");
    EXPECT_TRUE (t.noDialog());
    EXPECT_EQ (t.names(), juce::StringArray ("Alpha", "Beta"));

    EditorWindow::chooseFromMenu (t.bar().presetButton, { firstUserItem + 1, deleteItem });
    t.dialog ("Delete Preset?");
    t.clickButton ("Delete");
    t.dismissSuccess ("Preset \"Beta\" has been deleted.");
    EXPECT_EQ (t.names(), juce::StringArray ("Alpha"));
    EXPECT_EQ (t.shown(), "Presets" + buttonSuffix);
}

TEST (PresetDialogs, SuccessClosesItselfAndDialogsFitTheEditor)
{
    PresetWindow t;
    const auto shownAt = juce::Time::getMillisecondCounter();
    t.bar().showSuccessMessage ("Success", "Done.");
    ASSERT_NE (t.dialog ("Success"), nullptr);
    // 2.5 s after it was shown, however long finding it and its keyboard took.
    XInput::pump (std::max (0, 2500 - (int) (juce::Time::getMillisecondCounter() - shownAt)));
    EXPECT_EQ (XInput::findAlertWindows().size(), 1) << "closed too early";
    EXPECT_TRUE (XInput::waitFor ([] { return XInput::findAlertWindows().isEmpty(); }, 1500));

    // Away from the screen's edges, which the framework keeps a dialog 12
    // pixels from, wherever a window manager first put the editor.
    t.editor->setTopLeftPosition (100, 100);
    ASSERT_TRUE (XInput::waitFor ([&] { return XInput::viewableBounds (*t.editor) == t.editor->getScreenBounds(); }, 5000))
        << "the editor is not where it was moved to";

    // Larger than the editor both ways, too low, and fitting as it is.
    const auto editor = t.screen.opening();
    const struct
    {
        int w, h, expectedW, expectedH;
    } sizes[] = { { editor.width + 1163, editor.height + 246, editor.width, editor.height },
                  { 300, 100, 300, 175 },
                  { 500, 300, 500, 300 } };

    for (const auto& s : sizes)
    {
        juce::AlertWindow dialog ("T", "M", juce::MessageBoxIconType::NoIcon);
        dialog.setSize (s.w, s.h);
        t.bar().centerDialogInWindow (dialog);
        EXPECT_EQ (dialog.getWidth(), s.expectedW);
        EXPECT_EQ (dialog.getHeight(), s.expectedH);
        EXPECT_EQ (dialog.getBounds().getCentre(), t.editor->getScreenBounds().getCentre());
    }
}

TEST (PresetDialogs, DialogOutlivesItsEditorAndAnswersDoNothing)
{
    PresetWindow t;
    t.makePreset ("Alpha", 10.0f);

    const struct
    {
        std::function<void()> open;
        const char* title;
        const char* answer;
    } flows[] = { { [&] { XInput::click (t.bar().saveButton); }, "Save Preset", "Save" },
                  { [&] { t.bar().confirmDeletePreset ("Alpha"); }, "Delete Preset?", "Delete" } };

    for (const auto& flow : flows)
    {
        t.open();
        flow.open();
        ASSERT_NE (t.dialog (flow.title), nullptr);
        t.close();
        ASSERT_EQ (XInput::findAlertWindows().size(), 1) << "the dialog went with the editor";
        // Clicked where the X server shows it, once a window manager is done
        // with its editor's window going. It repaints with its own look, and
        // places its buttons as it paints, which nothing outside it shows: the
        // click comes some frames later, as a user's would.
        auto* w = XInput::findAlertWindows().getLast();
        ASSERT_TRUE (XInput::waitFor ([&] { return XInput::viewableBounds (*w) == w->getScreenBounds(); }, 5000))
            << XInput::viewableBounds (*w).value_or (juce::Rectangle<int>()).toString() << " on the server, "
            << w->getScreenBounds().toString() << " as the dialog has it";
        if (auto* field = w->getTextEditor ("presetName"))
            ASSERT_TRUE (XInput::waitFor (
                [&]
                {
                    for (auto* c : w->getChildren())
                        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getY() < field->getBottom())
                            return false;
                    return true;
                },
                5000))
                << "its buttons still over its name field";
        XInput::pump (300);
        // A click that came before the late-painting dialog took it is made
        // again, as a user whose click did nothing would.
        for (int attempt = 0; attempt < 3 && ! XInput::findAlertWindows().isEmpty(); ++attempt)
        {
            t.clickButton (flow.answer);
            XInput::waitFor ([] { return XInput::findAlertWindows().isEmpty(); }, 2000);
        }
        EXPECT_TRUE (t.noDialog());
        EXPECT_EQ (t.names(), juce::StringArray ("Alpha"));
        EXPECT_EQ (t.p.getCurrentPresetDisplayName(), "Alpha");
    }
}
