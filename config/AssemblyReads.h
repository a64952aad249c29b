// The reads of the assembly as the ACE file's index pass lists them: every
// read that has an RD block, and the PHD file each read's DS line names.
// The read loader and tag clearing ask it whether a name that a PHD or .poly
// file carries is one of the assembly's reads, and whether a PHD file is named
// by more than one read; a file that belongs to another read is never used or
// rewritten as this read's.
//
// It is filled once, before any contig is read, and only read afterwards, so
// the read-ahead thread may ask it too.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Tervalion {

class AssemblyReads {
public:
    // ---- The reads' files ----
    // The largest PHD and .poly files that are read. Real files stay far
    // below: about 10 bytes a base in a PHD file and 50 in a .poly file, so
    // some 10 kB and 50 kB for a read of 1,000 bases, and 15 MiB and 75 MiB
    // for the converter's largest trace (2^20 calls). A larger file is no
    // read's, and is refused before anything of it is read into memory.
    static constexpr long long maxPhdFileBytes = 64LL << 20;
    static constexpr long long maxPolyFileBytes = 256LL << 20;

    // ---- Filling (the index pass) ----
    // Forgets every read; the list then counts as filled.
    void Start();
    // A read with an RD block.
    void AddRead(const std::string& name);
    // The PHD file that the DS line of read, whose RD line is line rdLine
    // of the file, names.
    void AddPhdFile(const std::string& phdFile, const std::string& read, int rdLine);

    // ---- Questions ----
    // Whether the index pass has filled the list; before it every answer
    // below is "nothing known" (false, null).
    bool Listed() const { return listed; }
    // Whether name is the name of a read of the assembly.
    bool Holds(const std::string& name) const { return reads.count(name) != 0; }
    // The first read whose DS line names phdFile; null when none does.
    const std::string* ReaderOf(const std::string& phdFile) const;
    // The name of another read whose DS line names phdFile too (it may bear
    // read's own name, as a second RD block of that name); null when no
    // other DS line names it.
    const std::string* OtherReader(const std::string& phdFile, const std::string& read) const;
    // Why phdFile, named by read, is no file of read's own when another DS
    // line names it too: "is named by read OTHER too", or where it is another
    // RD block of read's own name, "is named by both RD blocks of READ, a
    // name that stands twice (RD lines A and B)"; empty when no other DS line
    // names it.
    std::string SharedReason(const std::string& phdFile, const std::string& read) const;

private:
    // The reads whose DS lines name a PHD file: their number, the first, and
    // another (one of a different name when there is one), with the lines
    // of their RD blocks.
    struct Readers {
        int count = 0;
        std::string first;
        std::string second;
        int firstLine = 0;
        int secondLine = 0;
    };

    bool listed = false;
    std::unordered_set<std::string> reads;
    std::unordered_map<std::string, Readers> phdFiles;
};

}  // namespace Tervalion
