// zeri-snapshot face OUT.png [--size WxH] [--power 0|1] [--reduction dB] [--<parameter id> value]...
// zeri-snapshot buttons OUT.png
// zeri-snapshot topbar OUT.png [--size WxH] [--preset NAME] [--modified 0|1] [--undo 0|1] [--redo 0|1]
//                              [--hover undo|redo|presets|save|settings]
// zeri-snapshot editor OUT.png [--display WxH] [--scale 50|75|100|125|150] [--reduction dB] [--<parameter id> value]...
// zeri-snapshot menu settings OUT.png [--bar-height H] [--scale 50..150] [--make-default 0|1]
// zeri-snapshot menu presets OUT.png [--bar-height H] [--user-presets "A,B"] [--current NAME] [--modified 0|1]
// zeri-snapshot dialog save|rename|overwrite|delete|success OUT.png [--editor WxH] [--name NAME]
//
// Renders the main face, a sheet of the top bar's buttons, the top bar, the
// whole editor, a popup menu or a dialog, with the classes the plug-in uses,
// into a PNG file. Parameters not given keep their defaults. Needs no window,
// and no display except for dialogs.

#include "ButtonSheet.h"
#include "WindowSnapshots.h"
#include "face/ZeriZaRirodGUI.h"
#include "plugin/base/UserDataDirectory.h"
#include "tools/xsupport/XServerAtoms.h"

#include <cstdlib>
#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: zeri-snapshot face OUT.png [--size WxH] [--power 0|1] [--reduction dB]"
                 " [--<parameter id> value]...\n"
                 "       zeri-snapshot buttons OUT.png\n"
                 "       zeri-snapshot topbar OUT.png [--size WxH] [--preset NAME] [--modified 0|1]"
                 " [--undo 0|1] [--redo 0|1] [--hover BUTTON]\n"
                 "       zeri-snapshot editor OUT.png [--display WxH] [--scale PERCENT] [--reduction dB]"
                 " [--<parameter id> value]...\n"
                 "       zeri-snapshot menu settings OUT.png [--bar-height H] [--scale PERCENT] [--make-default 0|1]\n"
                 "       zeri-snapshot menu presets OUT.png [--bar-height H] [--user-presets \"A,B\"]"
                 " [--current NAME] [--modified 0|1]\n"
                 "       zeri-snapshot dialog save|rename|overwrite|delete|success OUT.png [--editor WxH] [--name NAME]\n";
    return 2;
}

int writePng (const juce::Image& image, const juce::String& path)
{
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;

    if (!image.isValid() || !stream.openedOk() || !png.writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << out.getFullPathName() << "\n";
    return 0;
}

bool setParameter (ZeriZaRirodAudioProcessor& processor, const juce::String& id, double value)
{
    auto* param = processor.parameters.getParameter (id);
    if (param == nullptr)
        return false;

    param->setValueNotifyingHost (param->convertTo0to1 ((float) value));
    return true;
}

/** "WxH" as two positive ints, or false. */
bool parseSize (const juce::String& text, int& w, int& h)
{
    w = text.upToFirstOccurrenceOf ("x", false, true).getIntValue();
    h = text.fromFirstOccurrenceOf ("x", false, true).getIntValue();
    return w > 0 && h > 0;
}

/** One step of history, so that Undo has something to undo. */
void makeUndoStep (ZeriZaRirodAudioProcessor& processor, float amount)
{
    processor.beginUndoTransaction ("Edit Vell");
    setParameter (processor, "amount", amount);
    processor.commitUndoTransactionIfNeeded();
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args.isEmpty())
        return usage();

    const auto mode = args[0];
    const auto hasKind = mode == "menu" || mode == "dialog";
    const auto kind = hasKind ? args[1] : juce::String();
    const int first = hasKind ? 3 : 2;

    if (args.size() < first || (args.size() - first) % 2 != 0)
        return usage();

    const auto outPath = args[first - 1];
    const juce::ScopedJuceInitialiser_GUI juceInit;

    if (mode == "buttons" && args.size() == 2)
        return writePng (renderButtonSheet(), outPath);

    // User presets for the menu go into a throw-away folder, never the user's own.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("zeri-snapshot", "", false);
    setenv ("XDG_CONFIG_HOME", scratch.getFullPathName().toRawUTF8(), 1);

    ZeriZaRirodAudioProcessor processor;
    int width = mode == "topbar" ? 837 : 1000, height = mode == "topbar" ? 59 : 600;
    int displayW = 1920, displayH = 1055, editorW = 837, editorH = 654, barHeight = 59;
    auto scale = GuiScalePreset::scale100;
    juce::String presetName, hover, dialogName ("MyPreset"), userPresets, current;
    bool modified = false, undo = false, redo = false, makeDefault = false;

    for (int i = first; i < args.size(); i += 2)
    {
        const auto option = args[i];
        const auto value = args[i + 1];
        bool ok = true;

        if (option == "--size")
            ok = parseSize (value, width, height);
        else if (option == "--display")
            ok = parseSize (value, displayW, displayH);
        else if (option == "--editor")
            ok = parseSize (value, editorW, editorH);
        else if (option == "--bar-height")
            ok = (barHeight = value.getIntValue()) > 0;
        else if (option == "--scale")
            ok = getPreferenceString (scale = guiScalePresetFromPreferenceString (value)) == value.trim();
        else if (option == "--reduction")
            processor.gainReductionDb.store (value.getFloatValue());
        else if (option == "--preset")
            presetName = value;
        else if (option == "--current")
            current = value;
        else if (option == "--modified")
            modified = value.getIntValue() != 0;
        else if (option == "--undo")
            undo = value.getIntValue() != 0;
        else if (option == "--redo")
            redo = value.getIntValue() != 0;
        else if (option == "--hover")
            hover = value;
        else if (option == "--make-default")
            makeDefault = value.getIntValue() != 0;
        else if (option == "--user-presets")
            userPresets = value;
        else if (option == "--name")
            dialogName = value;
        else
            ok = option.startsWith ("--") && setParameter (processor, option.substring (2), value.getDoubleValue());

        if (!ok)
        {
            std::cerr << "bad option " << option << " " << value << "\n";
            return usage();
        }
    }

    juce::Image image;

    if (mode == "face")
    {
        ZeriZaRirodGUI face (processor);
        face.setSize (width, height);
        image = face.createComponentSnapshot (face.getLocalBounds());
    }
    else if (mode == "topbar")
    {
        if (undo || redo)
            makeUndoStep (processor, 70.0f);
        if (undo && redo)
            makeUndoStep (processor, 80.0f);
        if (redo)
            processor.performUndo();
        if (presetName.isNotEmpty())
            processor.setCurrentPresetInfo (presetName, false, modified);
        image = WindowSnapshots::renderTopBar (processor, width, height, hover);
    }
    else if (mode == "editor")
    {
        image = WindowSnapshots::renderEditor (processor, displayW, displayH, scale);
    }
    else if (mode == "menu" && (kind == "settings" || kind == "presets"))
    {
        auto names = juce::StringArray::fromTokens (userPresets, ",", "");
        names.trim();
        names.removeEmptyStrings();
        for (const auto& name : names)
            processor.saveUserPreset (name);
        processor.setCurrentPresetInfo ("Presets", false, false);
        if (current.isNotEmpty())
            processor.setCurrentPresetInfo (current, names.contains (current), modified);
        image = WindowSnapshots::renderMenu (processor, kind, barHeight, scale, makeDefault);
    }
    else if (mode == "dialog")
    {
        // The framework's alert window measures the screen it would open on.
        if (!createWindowManagerAtoms() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::cerr << "dialogs need an X display: run this under xvfb-run\n";
            scratch.deleteRecursively();
            return 1;
        }
        image = WindowSnapshots::renderDialog (kind, editorW, editorH, dialogName);
    }
    else
    {
        scratch.deleteRecursively();
        return usage();
    }

    scratch.deleteRecursively();
    return writePng (image, outPath);
}
