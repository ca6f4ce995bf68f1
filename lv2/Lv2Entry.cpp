// The two entry points hosts look up in our LV2 binary: the plug-ins (stereo
// and mono) and their editor.
#include "lv2/HostOptions.h"
#include "lv2/Lv2Ui.h"
#include "lv2/Lv2Uris.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>

#include <string>

namespace
{
// The mono and editor URIs are the stereo URI with a suffix appended.
const std::string stereoUri = ZERI_LV2_URI;
const std::string monoUri = stereoUri + lv2ports::mono.uriSuffix;
const std::string uiUri = stereoUri + lv2uris::uiSuffix;

// Returns the data of the first feature whose URI matches, or nullptr when the list is null or has
// none; the list ends at a null entry.
const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    if (features != nullptr)
        for (auto* const* f = features; *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, uri) == 0)
                return (*f)->data;

    return nullptr;
}

Lv2Plugin& pluginOf (LV2_Handle h) { return *static_cast<Lv2Plugin*> (h); }
Lv2Ui& uiOf (LV2UI_Handle h) { return *static_cast<Lv2Ui*> (h); }

LV2_Handle instantiate (const LV2_Descriptor* d, double rate, const char*, const LV2_Feature* const* features)
{
    try
    {
        // Any URI other than the mono one gets the stereo layout.
        const auto& variant = monoUri == d->URI ? lv2ports::mono : lv2ports::stereo;
        return new Lv2Plugin (variant, rate, features);
    }
    catch (...)
    {
        // No exception crosses into the host's C code; a null handle tells the host instantiation
        // failed.
        return nullptr;
    }
}

const void* pluginExtensionData (const char* uri)
{
    // Static, so the pointer handed to the host stays valid for as long as the library is loaded;
    // the flags and feature arguments are ignored.
    static const LV2_State_Interface state {
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
            return pluginOf (h).save (store, handle);
        },
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
            return pluginOf (h).restore (retrieve, handle);
        },
    };

    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

LV2_Descriptor descriptorFor (const std::string& uri)
{
    // The descriptor keeps only the pointer from c_str(), so the string it came from must outlive
    // it, as the namespace-scope strings do. Deactivate does nothing; cleanup deletes the instance
    // created in instantiate.
    return {
        uri.c_str(),
        instantiate,
        [] (LV2_Handle h, uint32_t port, void* data) { pluginOf (h).connectPort (port, data); },
        [] (LV2_Handle h) { pluginOf (h).activate(); },
        [] (LV2_Handle h, uint32_t n) { pluginOf (h).run (n); },
        [] (LV2_Handle) {},
        [] (LV2_Handle h) { delete &pluginOf (h); },
        pluginExtensionData,
    };
}

// Gives the host's UI scale factor, or 1 when the map or options are missing or no numeric value
// between 0.25 and 8 is found; an out-of-range entry is skipped and the search goes on.
float scaleFactorFrom (const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));

    if (map == nullptr || options == nullptr)
        return 1.0f;

    const auto key = map->map (map->handle, LV2_UI__scaleFactor);

    for (const auto* o = options; o->key != 0 || o->value != nullptr; ++o)
    {
        double value = 0.0;

        if (o->key == key && HostOptions::readNumber (*map, o->type, o->size, o->value, value) && value >= 0.25 && value <= 8.0)
            return (float) value;
    }

    return 1.0f;
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // The editor belongs to the processor: without the instance, or a window
    // to show it in, there is nothing to show.
    auto* plugin = static_cast<Lv2Plugin*> (const_cast<void*> (findFeature (features, LV2_INSTANCE_ACCESS_URI)));
    auto* parent = const_cast<void*> (findFeature (features, LV2_UI__parent));

    // The widget pointer is where the window handle goes, so it must be there too.
    if (plugin == nullptr || parent == nullptr || widget == nullptr)
        return nullptr;

    Lv2Ui::HostFeatures host;
    host.write = write;
    host.controller = controller;
    host.parentWindow = parent;
    host.resize = static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch));
    host.scaleFactor = scaleFactorFrom (features);

    auto ui = std::make_unique<Lv2Ui> (*plugin, host);

    // No editor, for instance because this instance already shows one, means a null handle for the
    // host.
    if (! ui->hasEditor())
        return nullptr;

    *widget = ui->getWidget();
    // The host now owns the Lv2Ui; the cleanup function in lv2ui_descriptor deletes it.
    return ui.release();
}

const void* uiExtensionData (const char* uri)
{
    // Static interfaces, so their addresses stay valid; the idle callback returns whatever
    // Lv2Ui::idle does.
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle h) { return uiOf (h).idle(); } };
    // The resize callback treats its handle as the Lv2Ui itself.
    static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle h, int w, int height) {
                                          return uiOf (h).resizeFromHost (w, height);
                                      } };

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;

    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;

    return nullptr;
}
} // namespace

extern "C"
{
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // Built on the first call; index 0 is stereo, 1 is mono, and the null for any other index ends
    // the host's enumeration.
    static const LV2_Descriptor stereo = descriptorFor (stereoUri);
    static const LV2_Descriptor mono = descriptorFor (monoUri);

    return index == 0 ? &stereo : index == 1 ? &mono : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor ui {
        uiUri.c_str(),
        instantiateUi,
        [] (LV2UI_Handle h) {
            // The editor's window goes before the host's thread gives the loop back.
            const messageLoop::ForEditor loop;
            // The loop guard is declared before the delete, so it lives until the editor is gone.
            delete &uiOf (h);
        },
        [] (LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* data) {
            // Every port event goes to the Lv2Ui, which drops anything but float values for the
            // parameter ports.
            uiOf (h).portEvent (port, size, format, data);
        },
        uiExtensionData,
    };

    return index == 0 ? &ui : nullptr;
}
}
