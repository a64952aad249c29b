/*
 * Fills the settings record with its defaults and holds the text rules that give a folder its
 * closing slash and a navigation file name its suffix as they are stored, so that a folder and a
 * name can later be joined directly.
 */
#include "Options.h"

namespace Tervalion {

// target and value may be the same string, since value is not read after the assignment.
void AssignDirectory(std::string& target, const std::string& value)
{
    target = value;
    if (!target.empty() && target.back() != '/')
        target += '/';
}

std::string EnsureSuffix(const std::string& text, const std::string& suffix)
{
    // The size test must come first: with a text of 3 characters and a suffix of 4 the subtraction
    // would wrap around.
    if (text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
        return text;
    return text + suffix;
}

// minRepeatCopies(8, 8) makes eight entries of 8; strings other than snpType start empty.
Options::Options()
    : snpType("on"),
      scoreLimit(70.0f),
      rankLimit(0),
      qualityLimit(0),
      qualityWindow(0),
      flankingLength(0),
      sourceIdLength(0),
      sourceIdStart(0),
      refMode(0),
      snpMode(3),
      msMode(0),
      xmlOutput(false),
      outputToFile(false),
      navOn(false),
      updateFiles(true),
      blockPoly(true),
      blockGenotype(true),
      blockColumnGenotype(true),
      blockIndel(true),
      blockPolyIndel(true),
      blockColumnIndel(true),
      blockManualGenotype(true),
      blockVerified(true),
      blockMicrosatellite(true),
      blockSample(true),
      blockCoverage(true),
      clearTags(false),
      verbosity(0),
      maxIndelLength(15),
      indelOn(false),
      indelNavOn(false),
      showIndelData(false),
      minRepeatCopies(8, 8),
      indelScoreLimit(80.0f),
      keepBackup(false),
      lowMemory(true)
{
}

void Options::SetNavFile(const std::string& name)
{
    navFile = EnsureSuffix(name, ".nav");
}

void Options::SetIndelNavFile(const std::string& name)
{
    indelNavFile = EnsureSuffix(name, ".nav");
}

void Options::GetSourceIdSpec(char& length, int& start) const
{
    length = sourceIdLength;
    start = sourceIdStart;
}

}  // namespace Tervalion
