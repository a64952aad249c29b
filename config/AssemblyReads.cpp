/*
 * Keeps a count and at most two read names per PHD file, enough to tell whether a file has a
 * reader and whether it has another one.
 */
#include "AssemblyReads.h"

namespace Tervalion {

void AssemblyReads::Start()
{
    reads.clear();
    phdFiles.clear();
    listed = true;
}

void AssemblyReads::AddRead(const std::string& name)
{
    reads.insert(name);
}

void AssemblyReads::AddPhdFile(const std::string& phdFile, const std::string& read)
{
    // A new file name gets an entry with count 0 here. Reads a, a, b give first a, then second a,
    // then b replaces that second, with count 3.
    Readers& readers = phdFiles[phdFile];
    if (readers.count == 0)
        readers.first = read;
    else if (readers.count == 1 || (readers.second == readers.first && read != readers.first))
        readers.second = read;
    ++readers.count;
}

const std::string* AssemblyReads::ReaderOf(const std::string& phdFile) const
{
    const auto found = phdFiles.find(phdFile);
    return found == phdFiles.end() ? nullptr : &found->second.first;
}

const std::string* AssemblyReads::OtherReader(const std::string& phdFile, const std::string& read) const
{
    const auto found = phdFiles.find(phdFile);
    if (found == phdFiles.end())
        return nullptr;
    const Readers& readers = found->second;
    if (readers.count < 2)
        return nullptr;
    // Two RD blocks of one name are two reads as well.
    return readers.first != read ? &readers.first : &readers.second;
}

}  // namespace Tervalion
