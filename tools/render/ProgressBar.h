#pragma once

#include <iostream>
#include <string>

/** A one-line bar on standard error, redrawn in place; only for a terminal. */
class ProgressBar
{
public:
    /** @param detail  shown after the percentage, e.g. files done and time left */
    void update (double fraction, const std::string& detail = {})
    {
        const int percent = (int) (fraction * 100.0);
        if (percent == shown && detail == shownDetail)
            return;

        shown = percent;
        shownDetail = detail;
        const int filled = percent * width / 100;
        const auto line = "rendering [" + std::string ((size_t) filled, '#') + std::string ((size_t) (width - filled), '.')
                          + "] " + std::to_string (percent) + "%" + (detail.empty() ? "" : "  " + detail);
        std::cerr << "\r" << line << std::string (line.size() < drawn ? drawn - line.size() : 0, ' ') << std::flush;
        drawn = line.size();
    }

    ~ProgressBar()
    {
        if (shown >= 0)
            std::cerr << "\r" << std::string (drawn, ' ') << "\r" << std::flush;
    }

private:
    static constexpr int width = 40;
    int shown = -1;
    std::string shownDetail;
    size_t drawn = 0;
};
