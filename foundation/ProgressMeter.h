// A "% done" line on standard error for long loops: the percentage right-
// aligned in four characters, "% done" and an optional label in parentheses.
// On a terminal the line is rewritten in place; elsewhere every change of the
// percentage gives a new line.
#pragma once

#include <iosfwd>

namespace Tervalion {

class ProgressMeter {
public:
    // A meter for total steps; notes whether standard error is a terminal.
    // A total below 1 counts as 1.
    explicit ProgressMeter(int total);
    // The same, its lines written to out: text that goes to standard error
    // later, so they are written as for standard error.
    ProgressMeter(int total, std::ostream& out);

    // Passes: a pass is opened with SetTotal and then Start.
    // The total for the next pass; the percentage starts again from 0 (the
    // count is reset by Start). A total below 1 counts as 1.
    void SetTotal(int total);
    // Count back to 0, then prints the current line without a label.
    void Start();
    // One step; prints the line with the label (or none when null) only when
    // the percentage changed.
    void Step(const char* label = nullptr);

    // Output on standard error or out (errors of the stream are not looked at).
    // Writes one progress line with the label (none when null).
    void Print(const char* label = nullptr);
    // On a terminal erases the current line (ESC "[2K"); otherwise nothing.
    void EraseLine();

private:
    std::ostream* out;
    bool isTerminal;
    int total;       // steps that make 100 percent
    int count;       // 100 times the steps taken since the last start
    int percent;     // the percentage last computed
    int threshold;   // percent * total: the count up to which percent holds
};

}  // namespace Tervalion
