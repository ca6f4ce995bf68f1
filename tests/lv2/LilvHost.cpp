/*
 * A minimal LV2 host on lilv for tests. LilvHost loads the specifications and a single bundle,
 * keeps the URID tables, and builds feature lists with a chosen form of block-length options.
 * Lv2Instance instantiates one plug-in, connects its audio ports to owned buffers and its control
 * inputs to a defaults-filled array, and activates it. State is saved through lilv, with port
 * values read from that array, and restored by writing them back. stateProperty reads one state
 * property by restoring into a hand-built instance whose only extension is the state interface.
 */
#include "LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/state/state.h>

#include <cstring>
#include <stdexcept>

LilvHost::LilvHost (const std::string& bundleDir) : world (lilv_world_new())
{
    lilv_world_load_specifications (world);
    lilv_world_load_plugin_classes (world);

    auto path = bundleDir;
    // lilv expects a bundle URI to end in a slash.
    if (path.empty() || path.back() != '/')
        path += '/';

    LilvNode* bundle = lilv_new_file_uri (world, nullptr, path.c_str());
    // Only this bundle is loaded, so the world holds no other installed plug-ins.
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);

    // The handles are `this`, so a LilvHost must stay at its address once constructed.
    mapData = { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<LilvHost*> (h)->map (uri); } };
    unmapData = { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<LilvHost*> (h)->unmap (id); } };
    mapFeature = { LV2_URID__map, &mapData };
    unmapFeature = { LV2_URID__unmap, &unmapData };
}

LilvHost::~LilvHost() { lilv_world_free (world); }

const LilvPlugin* LilvHost::plugin (const std::string& uri) const
{
    LilvNode* node = lilv_new_uri (world, uri.c_str());
    const auto* p = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return p;
}

LV2_URID LilvHost::map (const char* uri)
{
    // The new ID is size()+1, taken before insertion, so IDs run 1, 2, 3 and 0 stays free as LV2's
    // "no URID". A repeated URI gets its first ID: "a" gives 1, "b" gives 2, and "a" again gives
    // 1.
    const auto [it, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
    if (added)
        uris.push_back (uri);
    return it->second;
}

// IDs are indices into `uris` plus one; 0 and unknown IDs give null.
const char* LilvHost::unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

std::vector<const LV2_Feature*> LilvHost::features (Options form)
{
    // The options vector is rebuilt on each call, so the options data of an earlier feature list
    // is valid only until the next call.
    options.clear();
    const auto add = [this] (const char* key, const char* type, uint32_t size, const void* value) {
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map (key), size, map (type), value });
    };

    // Both values are reset on each call, because the garbage form sets the 8-byte one to 0.
    int4Value = 1024;
    int8Value = 1024;

    switch (form)
    {
        case Options::none: break;
        case Options::int4: add (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 4, &int4Value); break;
        case Options::int8: add (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 8, &int8Value); break;
        case Options::long8: add (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Long, 8, &int8Value); break;
        // A maximum length that claims 3 bytes of a 4-byte Int, plus a nominal length given as a
        // Long of value 0.
        case Options::garbage:
            int8Value = 0;
            add (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 3, &int4Value);
            add (LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Long, 8, &int8Value);
            break;
    }

    // The all-zero entry ends the options array.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
    optionsFeature = { LV2_OPTIONS__options, options.data() };

    // Map and unmap are always offered, options only for a form other than none, and the list ends
    // with a null.
    std::vector<const LV2_Feature*> result { &mapFeature, &unmapFeature };
    if (form != Options::none)
        result.push_back (&optionsFeature);
    result.push_back (nullptr);
    return result;
}

//==============================================================================
Lv2Instance::Lv2Instance (LilvHost& h, const std::string& uri, double sampleRate, LilvHost::Options form, int maxBlock)
    : host (h), plugin (h.plugin (uri))
{
    if (plugin == nullptr)
        throw std::runtime_error ("the bundle has no plug-in " + uri);

    const auto features = host.features (form);
    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

    // A failed instantiation leaves `instance` null, so isValid() is false and no ports are
    // connected.
    if (instance == nullptr)
        return;

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // Sized once to the port count and never resized, so the addresses handed to the plug-in below
    // stay valid and indices match port indices.
    controls.assign (numPorts, 0.0f);

    LilvNode* audio = lilv_new_uri (host.getWorld(), LV2_CORE__AudioPort);
    LilvNode* input = lilv_new_uri (host.getWorld(), LV2_CORE__InputPort);
    LilvNode* control = lilv_new_uri (host.getWorld(), LV2_CORE__ControlPort);

    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        // Every port's symbol is recorded, not only the control ports'.
        portOf[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = i;

        if (lilv_port_is_a (plugin, port, audio))
        {
            auto& buffers = lilv_port_is_a (plugin, port, input) ? inBuffers : outBuffers;
            // Moving the inner vectors when the outer one grows keeps their storage, so the
            // pointers already connected stay valid.
            buffers.emplace_back ((size_t) maxBlock);
            lilv_instance_connect_port (instance, i, buffers.back().data());
        }
        else if (lilv_port_is_a (plugin, port, control))
        {
            if (lilv_port_is_a (plugin, port, input))
            {
                controls[i] = defaults[i];
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else
            {
                // Every output control port writes to this one float.
                lilv_instance_connect_port (instance, i, &meter);
            }
        }
    }

    lilv_node_free (audio);
    lilv_node_free (input);
    lilv_node_free (control);

    // The channel count is the number of audio inputs; run() copies that many channels in and out.
    channels = (int) inBuffers.size();
    lilv_instance_activate (instance);
}

Lv2Instance::~Lv2Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

// Writes through the reference reach the plug-in at its next run; an unknown symbol throws.
float& Lv2Instance::control (const std::string& symbol)
{
    const auto it = portOf.find (symbol);
    if (it == portOf.end())
        throw std::runtime_error ("no port " + symbol);
    return controls[it->second];
}

// `n` must not exceed the maxBlock the buffers were sized with.
void Lv2Instance::run (const float* const* in, float* const* out, int n)
{
    for (int ch = 0; ch < channels; ++ch)
        std::memcpy (inBuffers[(size_t) ch].data(), in[ch], sizeof (float) * (size_t) n);

    lilv_instance_run (instance, (uint32_t) n);

    for (int ch = 0; ch < channels; ++ch)
        std::memcpy (out[ch], outBuffers[(size_t) ch].data(), sizeof (float) * (size_t) n);
}

namespace
{
// Hands lilv a pointer into `controls`, typed with the Float URID carried in the pair.
const void* portValue (const char* symbol, void* user, uint32_t* size, uint32_t* type)
{
    auto* self = static_cast<std::pair<Lv2Instance*, LV2_URID>*> (user);
    *size = sizeof (float);
    *type = self->second;
    return &self->first->control (symbol);
}

// Values of any size other than a float's are ignored, and their type is not checked.
void setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t)
{
    if (size == sizeof (float))
        std::memcpy (&static_cast<Lv2Instance*> (user)->control (symbol), value, sizeof (float));
}
} // namespace

std::string Lv2Instance::saveState()
{
    // The Float URID is mapped here so that saved port values carry the atom Float type.
    std::pair<Lv2Instance*, LV2_URID> user { this, host.map (LV2_ATOM__Float) };
    const auto features = host.features (LilvHost::Options::none);
    LilvState* state = lilv_state_new_from_instance (plugin, instance, host.mapFeatureData(), nullptr, nullptr, nullptr, nullptr,
                                                     portValue, &user, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    char* text = lilv_state_to_string (host.getWorld(), host.mapFeatureData(), host.unmapFeatureData(), state,
                                       "urn:zeri:test-state", nullptr);
    // A null text from lilv gives an empty string.
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

void Lv2Instance::restoreState (const LilvState* state)
{
    const auto features = host.features (LilvHost::Options::none);
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
}

void Lv2Instance::restoreState (const std::string& turtle)
{
    // Throws when the Turtle cannot be parsed; the parsed state is freed after it is restored.
    LilvState* state = lilv_state_new_from_string (host.getWorld(), host.mapFeatureData(), turtle.c_str());
    if (state == nullptr)
        throw std::runtime_error ("lilv cannot read the state");
    restoreState (state);
    lilv_state_free (state);
}

std::string Lv2Instance::stateXml()
{
    // The plug-in keeps its XML under its own URI with "#state" appended.
    return stateProperty (host, saveState(), std::string (ZERI_LV2_URI) + "#state");
}

std::string stateProperty (LilvHost& host, const std::string& turtle, const std::string& key)
{
    // lilv gives a state's properties to a plug-in's restore only, so a
    // stand-in plug-in with just that function reads them.
    struct Reader
    {
        LilvHost* host;
        LV2_URID key;
        std::string value;
    } reader { &host, host.map (key.c_str()), {} };

    static const LV2_State_Interface readerState {
        nullptr,
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
            auto& r = *static_cast<Reader*> (h);
            size_t size = 0;
            uint32_t type = 0, flags = 0;
            if (const auto* data = static_cast<const char*> (retrieve (handle, r.key, &size, &type, &flags)))
                r.value.assign (data, strnlen (data, size));
            return LV2_STATE_SUCCESS;
        },
    };
    static const LV2_Descriptor readerDescriptor {
        "urn:zeri:state-reader", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        [] (const char* uri) -> const void* { return std::strcmp (uri, LV2_STATE__interface) == 0 ? &readerState : nullptr; },
    };

    LilvState* state = lilv_state_new_from_string (host.getWorld(), host.mapFeatureData(), turtle.c_str());
    if (state == nullptr)
        throw std::runtime_error ("lilv cannot read the state");

    LilvInstance stand { &readerDescriptor, &reader, nullptr };
    const auto features = host.features (LilvHost::Options::none);
    // With no port-value function, port values in the state are skipped and only properties reach
    // the reader.
    lilv_state_restore (state, &stand, nullptr, nullptr, 0, features.data());
    lilv_state_free (state);
    return reader.value;
}
