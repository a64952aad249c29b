/*
 * Tracks the percentage without dividing: Step adds 100 to the count and raises the threshold by
 * the total until it catches up, printing only when it had to.
 */
#include "ProgressMeter.h"

#include <unistd.h>

#include <iomanip>
#include <iostream>

namespace Tervalion {

namespace {

// A total below 1 would never let the threshold catch up with the count.
int AtLeastOne(int total)
{
    return total < 1 ? 1 : total;
}

}  // namespace

ProgressMeter::ProgressMeter(int total) : ProgressMeter(total, std::cerr) {}

ProgressMeter::ProgressMeter(int total, std::ostream& out)
    : out(&out),
      isTerminal(isatty(STDERR_FILENO) == 1),
      total(AtLeastOne(total)),
      count(0),
      percent(0),
      threshold(0)
{
}

void ProgressMeter::SetTotal(int newTotal)
{
    total = AtLeastOne(newTotal);
    percent = 0;
    threshold = 0;
}

void ProgressMeter::Start()
{
    count = 0;
    Print(nullptr);
}

void ProgressMeter::Step(const char* label)
{
    count += 100;
    if (count <= threshold)
        return;
    // Rounds up: with a total of 3 the first step makes the count 100, and 34 rounds bring the
    // threshold to 102, so 34% shows.
    while (count > threshold) {
        threshold += total;
        ++percent;
    }
    Print(label);
}

void ProgressMeter::Print(const char* label)
{
    EraseLine();
    *out << std::setw(4) << percent << "% done";
    if (label != nullptr)
        *out << " (" << label << ")";
    // Going up first lets the newline land back on this same line, ready to be rewritten.
    if (isTerminal)
        *out << "\x1b[A";
    *out << '\n';
    out->flush();
}

void ProgressMeter::EraseLine()
{
    if (isTerminal)
        *out << "\x1b[2K";
}

}  // namespace Tervalion
