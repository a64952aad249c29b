// The settings record of tervalion: what the user asked for through the
// built-in defaults, the start-up values, the rc file and the command line.
// What a run resolves from it lives in the run context (AnalysisRun).
#pragma once

#include <string>
#include <vector>

#include "String.h"

namespace Tervalion {

// The folder rule: target becomes value with a '/' appended unless value is
// empty or already ends in '/'.
void AssignDirectory(std::string& target, const std::string& value);

// A copy of text with suffix appended unless text already ends with it.
std::string EnsureSuffix(const std::string& text, const std::string& suffix);

class Options {
public:
    // Every member gets its built-in default (see the members below).
    Options();

    // Navigation file names always end in ".nav".
    void SetNavFile(const std::string& name);
    void SetIndelNavFile(const std::string& name);

    // The sample identifier rule: length 0 (with start 0) means none; with a
    // start of 0 or more, length is the identifier's length and start its
    // 0-based index in the read name; with start -1, length is the separator.
    void GetSourceIdSpec(char& length, int& start) const;

    // Reads the blank-separated flags of text (which ends in a blank) and sets
    // the members they name, left to right. On an invalid flag or argument it
    // writes one message naming source to standard error and throws the
    // integer 1; the flags before it keep their effect.
    void ParseFlags(const String& source, const String& text);

    // Version texts (start-up values).
    std::string version;
    std::string buildStamp;

    // Folders (ending in '/' unless empty) and files.
    std::string workDir;        // -dir; empty: the current folder
    std::string aceDir;         // rc acedir
    std::string phdDir;         // rc phddir
    std::string polyDir;        // rc polydir
    std::string aceFile;        // -ace; empty: chosen in the ACE folder
    std::string rcFile;         // -rcfile; empty: searched for
    std::string outputFile;     // -output name, rc outputfile
    std::string indelNavFile;   // -inav name
    std::string navFile;        // -nav name, rc navfile

    // SNP marking and tags.
    std::string snpType;        // "on", or "off", "het", "hom" once chosen
    std::string tagType;        // "genotype", "polymorphism" or "rank"
    std::string refId;          // marks the reference read's name
    std::string groupRegex;     // selects reads by name; empty: all

    // Limits.
    float scoreLimit;           // SNP score limit in percent, 0 to 99
    int rankLimit;              // 0: ranking off; 1 to 6: rank of the limit
    int qualityLimit;           // 0 to 50
    int qualityWindow;          // 5 to 50
    int flankingLength;         // 0 to 50
    char sourceIdLength;        // identifier length, or the separator
    int sourceIdStart;          // 0-based start, or -1 for the separator form
    int refMode;                // 0 none, 1 -ref, 2 -refcomp
    unsigned char snpMode;      // 0 off, 1 hom, 2 het, 3 both
    int msMode;                 // 0 off, 1 on, 2 on with scores capped

    // Switches.
    bool xmlOutput;
    bool outputToFile;
    bool navOn;
    bool updateFiles;

    // Report blocks (-block).
    bool blockPoly;
    bool blockGenotype;
    bool blockColumnGenotype;
    bool blockIndel;
    bool blockPolyIndel;
    bool blockColumnIndel;
    bool blockManualGenotype;
    bool blockVerified;
    bool blockMicrosatellite;
    bool blockSample;
    bool blockCoverage;

    bool clearTags;             // -clear: remove own tags instead of analysing
    int verbosity;              // 0 to 3

    // Indels and repeats.
    int maxIndelLength;         // 1 to 50
    bool indelOn;
    bool indelNavOn;
    bool showIndelData;
    std::vector<int> minRepeatCopies;   // by repeat unit length, from 1
    float indelScoreLimit;      // 0 to 99

    bool keepBackup;            // keep the ".bak" copies of rewritten files
    bool lowMemory;             // streaming contig processing
};

}  // namespace Tervalion
