/*
 * Parses the renderer's command line into RenderOptions and builds its help text. parse() walks
 * the arguments once: file names are positional, and each option takes its value after '=' or from
 * the next argument. It returns the first error as a message, or an empty string on success. After
 * the walk, an output folder means every positional is an input; without one, exactly two
 * positionals name the input and the output. Parameter options are checked against the ranges of
 * the parameter table, which usage() also prints.
 */
#include "tools/render/RenderOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

// Six significant digits in the stream's default notation: 0.5 prints as 0.5, 20000 as 20000, and
// 1234567 as 1.23457e+06.
juce::String formatNumber (double value)
{
    std::ostringstream s;
    s.precision (6);
    s << value;
    return s.str();
}

namespace
{
bool parseNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    char* end = nullptr;
    result = std::strtod (trimmed.toRawUTF8(), &end);
    // strtod must consume the whole trimmed text and give a finite value. '3dB' fails at the 'd';
    // 'inf', 'nan' and '1e999' parse but are refused as not finite.
    return end != nullptr && *end == 0 && std::isfinite (result);
}

juce::String rangeText (Param p)
{
    const auto& s = params::info (p);
    if (s.isSwitch)
        return "0 or 1";

    return formatNumber (s.min) + " to " + formatNumber (s.max) + " " + params::symbol (s.unit);
}

juce::String checkParameterValue (Param p, const juce::String& text, float& value)
{
    const auto& s = params::info (p);
    const auto option = "--" + params::id (p);
    double v = 0;

    if (! parseNumber (text, v))
        return option + " needs a number, not '" + text + "'";

    // Switches take exactly 0 or 1; other parameters take their closed range, ends included.
    const bool inRange = s.isSwitch ? (v == 0.0 || v == 1.0) : (v >= s.min && v <= s.max);
    if (! inRange)
        return option + " " + text + " is out of range: " + s.name + " takes " + rangeText (p);

    value = (float) v;
    return {};
}

juce::File fileFromArgument (const juce::String& path)
{
    // Relative paths resolve against the working directory at parse time; absolute paths are kept
    // as given.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

juce::String RenderOptions::parse (const juce::StringArray& args)
{
    juce::StringArray positional;
    bool optionsEnded = false, batchOnly = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // A lone '-' counts as a file name, as does every argument after '--'.
        if (optionsEnded || arg == "-" || ! arg.startsWith ("-"))
        {
            positional.add (arg);
            continue;
        }

        if (arg == "--")
        {
            optionsEnded = true; // file names that start with a dash follow
            continue;
        }

        if (arg == "-h" || arg == "--help")
        {
            helpRequested = true;
            return {};
        }

        if (arg == "-o")
        {
            // The folder must follow as a separate argument: '-o=DIR' matches no branch here and
            // ends as an unknown option.
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return "-o needs a folder";
            // A default-constructed File means 'not given', which is how a second -o is caught.
            if (outputDir != juce::File())
                return "-o is given twice";
            outputDir = fileFromArgument (args[++i]);
            continue;
        }

        if (! arg.startsWith ("--"))
            return "unknown option '" + arg + "' (see --help)";

        auto name = arg.substring (2);
        juce::String value;
        bool hasValue = false;

        // The split is at the first '=', so a value may itself contain '='. An empty value after
        // '=' still counts as given.
        if (name.containsChar ('='))
        {
            value = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
            hasValue = true;
        }

        if (name == "quiet" || name == "overwrite" || name == "loudness")
        {
            if (hasValue)
                return "--" + name + " takes no value";
            (name == "quiet" ? quiet : name == "loudness" ? loudness : overwrite) = true;
            // Of these three flags, only --overwrite requires an output folder.
            batchOnly |= name == "overwrite";
            continue;
        }

        // takeValue uses the inline '=' value if there is one. Otherwise it consumes the next
        // argument, whatever that looks like, so '--bits -5' takes '-5' as its value.
        const auto takeValue = [&]() -> bool
        {
            if (hasValue)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };

        const auto isParameter = [&name] (Param p) { return params::id (p) == name; };
        const auto* found = std::find_if (params::all().begin(), params::all().end(), isParameter);

        if (found != params::all().end())
        {
            if (! takeValue())
                return "--" + name + " needs a value (" + rangeText (*found) + ")";

            // 'auto' alone gives offset 0 and 'auto-3' gives -3. 'auto3' is refused for lacking a
            // sign, and offsets beyond 30 dB either way are refused.
            if (*found == Param::threshold && value.startsWith ("auto"))
            {
                const auto offset = value.substring (4);
                double o = 0;
                if (offset.isNotEmpty()
                    && (! (offset.startsWith ("+") || offset.startsWith ("-")) || ! parseNumber (offset, o) || o < -30 || o > 30))
                    return "--threshold " + value + ": auto takes an offset from -30 to +30 dB, e.g. auto-3 or auto+2";
                thresholdAuto = true;
                thresholdOffset = o;
                // Drops any fixed threshold given earlier, so a fixed value and the automatic mode
                // never both stand.
                values.erase (Param::threshold);
                continue;
            }

            float v = 0;
            if (auto error = checkParameterValue (*found, value, v); error.isNotEmpty())
                return *found == Param::threshold && error.contains ("needs a number")
                           ? "--threshold needs a number or auto[OFFSET], not '" + value + "'"
                           : error;

            values[*found] = v;
            if (*found == Param::threshold)
                thresholdAuto = false; // the last one given counts
        }
        else if (name == "preset-file" || name == "plot" || name == "json")
        {
            if (! takeValue() || value.isEmpty())
                return "--" + name + " needs a file name";

            auto& file = name == "preset-file" ? presetFile : name == "plot" ? plotFile : jsonFile;
            if (file != juce::File())
                return "--" + name + " is given twice";

            file = fileFromArgument (value);
        }
        else if (name == "events" || name == "labels")
        {
            // With -o no name is given: the next argument is taken only when it is not an option.
            if (! hasValue && i + 1 < args.size() && ! args[i + 1].startsWith ("-"))
            {
                value = args[++i];
                hasValue = true;
            }
            auto& file = name == "events" ? eventsFile : labelsFile;
            auto& beside = name == "events" ? eventsBeside : labelsBeside;
            // Being given twice is caught in any combination, so '--events a.csv --events' is an
            // error too.
            if (file != juce::File() || beside)
                return "--" + name + " is given twice";
            // '--events=' with nothing after the '=' is refused rather than read as the mode that
            // writes beside each output.
            if (hasValue && value.isEmpty())
                return "--" + name + " needs a file name";
            if (hasValue)
                file = fileFromArgument (value);
            else
                beside = true;
        }
        else if (name == "events-above" || name == "events-join")
        {
            double v = 0;
            const bool isAbove = name == "events-above";
            if (! takeValue() || ! parseNumber (value, v) || v < 0 || v > (isAbove ? 36.0 : 10000.0))
                return isAbove ? juce::String ("--events-above takes dB from 0 to 36")
                               : juce::String ("--events-join takes milliseconds from 0 to 10000");
            (isAbove ? eventAboveDb : eventJoinMs) = v;
        }
        else if (name == "block")
        {
            if (! takeValue())
                return "--block needs a number of samples";

            double n = 0;
            // The value must be whole, so '512.0' passes as 512 but '512.5' fails.
            if (! parseNumber (value, n) || n != std::floor (n) || n < 1 || n > maxBlockSize)
                return "--block " + value + " is out of range: it takes a whole number from 1 to "
                       + juce::String (maxBlockSize);

            blockSize = (int) n;
        }
        else if (name == "bits")
        {
            if (! takeValue() || ! juce::StringArray{ "16", "24", "32f" }.contains (value))
                return "--bits takes 16, 24 or 32f";
            // getIntValue reads the leading digits, so '32f' is stored as 32.
            bits = value.getIntValue();
        }
        else if (name == "dither")
        {
            if (! takeValue() || (value != "none" && value != "tpdf"))
                return "--dither takes none or tpdf";
            dither = value == "tpdf";
        }
        else if (name == "format")
        {
            if (! takeValue() || ! juce::StringArray{ "wav", "aiff", "flac" }.contains (value))
                return "--format takes wav, aiff or flac";
            outputFormat = value;
            batchOnly = true;
        }
        else if (name == "jobs")
        {
            double n = 0;
            if (! takeValue() || ! parseNumber (value, n) || n != std::floor (n) || n < 1 || n > 1024)
                return "--jobs takes a whole number from 1 to 1024";
            jobs = (int) n;
            batchOnly = true;
        }
        else if (name == "shard")
        {
            const bool given = takeValue();
            const auto k = value.upToFirstOccurrenceOf ("/", false, false);
            const auto n = value.fromFirstOccurrenceOf ("/", false, false);
            // isCount takes one to nine digits and nothing else, so the value fits an int. '3/8'
            // gives slice 3 of 8, while '0/8', '9/8', '3/' and '3' are refused.
            const auto isCount = [] (const juce::String& t)
            { return t.isNotEmpty() && t.length() < 10 && t.containsOnly ("0123456789"); };
            if (! given || ! isCount (k) || ! isCount (n) || k.getIntValue() < 1 || k.getIntValue() > n.getIntValue())
                return "--shard takes K/N, with K from 1 to N, e.g. 3/8";
            shardIndex = k.getIntValue();
            shardCount = n.getIntValue();
            batchOnly = true;
        }
        else
        {
            // The error lists every parameter id, so a mistyped name can be compared against them.
            juce::StringArray ids;
            for (auto p : params::all())
                ids.add (params::id (p));

            return "unknown option '--" + name + "' (parameters: " + ids.joinIntoString (", ") + "; see --help)";
        }
    }

    // In batch mode the options that name a single file are refused, and every positional is kept
    // as an input.
    if (isBatch())
    {
        if (plotFile != juce::File())
            return "--plot draws one file; it cannot be used with -o";
        if (eventsFile != juce::File())
            return "--events takes no file name with -o: each file's events go beside its output (NAME.events.csv)";
        if (labelsFile != juce::File())
            return "--labels takes no file name with -o: each file's labels go beside its output (NAME.labels.txt)";
        if (positional.isEmpty())
            return "needs at least one input file or folder before -o (see --help)";
        for (const auto& p : positional)
            inputs.add (fileFromArgument (p));
        return {};
    }

    // This check runs only after the whole walk, so batch-only options may come before or after
    // -o.
    if (batchOnly)
        return "--overwrite, --format, --jobs and --shard are for many files: give an output folder with -o";

    if (eventsBeside || labelsBeside)
        return juce::String (eventsBeside ? "--events" : "--labels") + " needs a file name (only with -o is it given without one)";

    // Exactly two positionals are needed; a third one, if present, is named in the error.
    if (positional.size() != 2)
        return positional.size() < 2 ? "needs an input and an output file (see --help)"
                                     : "too many file names: '" + positional[2] + "' (see --help)";

    input = fileFromArgument (positional[0]);
    output = fileFromArgument (positional[1]);
    return {};
}

juce::String RenderOptions::usage()
{
    juce::String text;
    text << "usage: zeri-render IN OUT [--<parameter> VALUE]... [--preset-file FILE] [--block N]\n"
         << "                   [--bits 16|24|32f] [--dither none|tpdf] [--plot PNG] [--json FILE] [--quiet]\n"
         << "                   [--events CSV] [--labels TXT] [--events-above DB] [--events-join MS]\n"
         << "                   [--threshold auto[OFFSET]] [--loudness]\n"
         << "       zeri-render IN... -o DIR [--jobs N] [--shard K/N] [--overwrite] [--format wav|aiff|flac]\n"
         << "                   [--events] [--labels] [--<parameter> VALUE]... [other options as above but --plot]\n\n"
         << "De-esses IN (WAV, AIFF, FLAC, Ogg Vorbis or MP3, mono or stereo) into OUT, whose extension names its\n"
         << "format (.wav, .aif/.aiff, .flac); sample rate and bit depth follow IN.\n"
         << "With -o, renders every IN (a folder is walked for WAV, AIFF, FLAC, Ogg and MP3 files)\n"
         << "into DIR under the same relative names, on all cores.\n\n"
         << "Parameters, in their own units (default in brackets):\n";

    // The parameter lines are built from the parameter table, so their ids, names, ranges and
    // defaults follow it; the option lines below are fixed text.
    for (auto p : params::all())
    {
        const auto& s = params::info (p);
        // Ids are padded to 11 characters and names to 16, so the ranges line up in a column; a
        // longer id or name pushes its own line out.
        text << "  --" << juce::String (s.id).paddedRight (' ', 11) << juce::String (s.name).paddedRight (' ', 16)
             << rangeText (p) << " [" << formatNumber (s.defaultValue) << "]\n";
    }

    text << "\nOptions:\n"
         << "  --preset-file FILE  start from a saved user preset; --<parameter> options override it\n"
         << "  --block N           host block size in samples, 1 to " << maxBlockSize << " [512]\n"
         << "  --plot PNG          draw the input waveform and the gain reduction over time\n"
         << "  --bits 16|24|32f    output depth [follow IN]\n"
         << "  --dither none|tpdf  dither integer outputs [tpdf]; float outputs are never dithered\n"
         << "  --json FILE         write the summary as JSON (with -o: one for the whole run)\n"
         << "  --threshold auto[OFFSET]\n"
         << "                      measure IN's integrated loudness first (EBU R128, a pass over the audio)\n"
         << "                      and set Threshold to it + 5.85 dB + OFFSET (-30 to +30 dB, e.g. auto-3), so\n"
         << "                      a voice is treated alike at any recording level; silence or a file with no\n"
         << "                      sibilance gets the default threshold, with a note; with -o, per file\n"
         << "  --loudness          with -o, also measure integrated loudness (LUFS) and true peak (dBTP) of\n"
         << "                      IN and OUT per file; a single file's summary and JSON always have them\n"
         << "  --events CSV        write one row per de-essing event: start and end in seconds, peak and\n"
         << "                      mean reduction in dB\n"
         << "  --labels TXT        the same events as an Audacity label track (start, end, text; tab-separated)\n"
         << "  --events-above DB   an event is where the reduction exceeds DB [1]\n"
         << "  --events-join MS    events closer than MS milliseconds are joined into one [50]\n"
         << "  --quiet             no progress bar and no summary\n\n"
         << "With -o:\n"
         << "  --jobs N            files rendered at once [one per core]\n"
         << "  --shard K/N         render only the K-th of N slices of the sorted inputs\n"
         << "  --overwrite         render again over existing outputs instead of skipping them\n"
         << "  --events, --labels  without a file name: NAME.events.csv and NAME.labels.txt beside each output\n"
         << "  --format F          write every output as wav, aiff or flac [each input's own;\n"
         << "                      wav for Ogg and MP3]\n";
    return text;
}
