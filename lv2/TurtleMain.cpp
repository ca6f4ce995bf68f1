// Writes the LV2 bundle's Turtle files at build time:
//   zeri-lv2-turtle BUNDLE_DIR URI BINARY_FILE_NAME
#include "lv2/TurtleWriter.h"

#include <fstream>
#include <iostream>

int main (int argc, char** argv)
{
    // Any count other than three arguments prints the usage and exits with 2, kept apart from the
    // 1 that a failed write returns.
    if (argc != 4)
    {
        std::cerr << "usage: zeri-lv2-turtle BUNDLE_DIR URI BINARY_FILE_NAME\n";
        return 2;
    }

    const std::string dir = argv[1], uri = argv[2], binary = argv[3];
    const std::pair<const char*, std::string> files[] {
        { "manifest.ttl", turtle::manifest (uri, binary) },
        { "dsp.ttl", turtle::plugins (uri) },
        { "presets.ttl", turtle::presets (uri) },
    };

    for (const auto& [name, text] : files)
    {
        std::ofstream out (dir + "/" + name, std::ios::binary | std::ios::trunc);
        out << text;

        // A stream that failed to open also fails here, since writing to it sets its fail state.
        // The first such file ends the run, and later files are not written.
        if (! out.flush())
        {
            std::cerr << "zeri-lv2-turtle: cannot write " << dir << "/" << name << "\n";
            return 1;
        }
    }

    return 0;
}
