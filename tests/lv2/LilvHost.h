#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

/** A host built on lilv, as most Linux hosts are, that sees only the bundle
    under test: it maps URIs, offers options in the form a test chooses, and
    runs one plug-in instance with its ports in plain buffers. */
class LilvHost
{
public:
    explicit LilvHost (const std::string& bundleDir);
    ~LilvHost();

    const LilvPlugin* plugin (const std::string& uri) const;
    LilvWorld* getWorld() const { return world; }

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID id) const;
    LV2_URID_Map* mapFeatureData() { return &mapData; }
    LV2_URID_Unmap* unmapFeatureData() { return &unmapData; }

    /** How the host writes the block-length options, if at all. */
    enum class Options
    {
        none,
        int4,   // atom:Int of 4 bytes, as the specification has it
        int8,   // atom:Int of 8 bytes, as some hosts send it
        long8,  // atom:Long
        garbage // an Int 3 bytes long and a block length of 0
    };

    /** The features an instance gets: URID map and unmap, and the options. */
    std::vector<const LV2_Feature*> features (Options);

private:
    LilvWorld* world;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
    LV2_Feature mapFeature, unmapFeature, optionsFeature;
    std::vector<LV2_Options_Option> options;
    int32_t int4Value = 0;
    int64_t int8Value = 0;
};

/** One running instance: its control ports, meter port and audio buffers. */
class Lv2Instance
{
public:
    Lv2Instance (LilvHost&, const std::string& uri, double sampleRate, LilvHost::Options, int maxBlock = 1024);
    ~Lv2Instance();

    bool isValid() const { return instance != nullptr; }
    int getNumChannels() const { return channels; }

    /** By symbol; the value is read at the next run. */
    float& control (const std::string& symbol);
    float reduction() const { return meter; }

    /** Processes `n` samples of `in` (one pointer per channel) into `out`. */
    void run (const float* const* in, float* const* out, int n);

    LilvInstance* get() const { return instance; }
    const LilvPlugin* getPlugin() const { return plugin; }

    /** The instance's state as Turtle, and a state read back from such text. */
    std::string saveState();
    void restoreState (const std::string& turtle);
    void restoreState (const LilvState*);

    /** The XML text the plug-in keeps as its whole state, from saveState()'s Turtle. */
    std::string stateXml();

private:
    LilvHost& host;
    const LilvPlugin* plugin;
    LilvInstance* instance = nullptr;
    int channels = 0;
    std::map<std::string, uint32_t> portOf;
    std::vector<float> controls;
    float meter = 0.0f;
    std::vector<std::vector<float>> inBuffers, outBuffers;
};

/** The value a state's Turtle holds under `key`, as the plug-in would read it. */
std::string stateProperty (LilvHost&, const std::string& turtle, const std::string& key);
