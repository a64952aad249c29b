/*
 * Records for each PHD file how many reads name it, but keeps just two of them, which is enough to
 * detect and explain sharing. Start drops earlier entries, the Add calls fill the maps, and the
 * lookups change nothing; SharedReason words what OtherReader finds.
 */
#include "AssemblyReads.h"

#include <string>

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

void AssemblyReads::AddPhdFile(const std::string& phdFile, const std::string& read, int rdLine)
{
    Readers& readers = phdFiles[phdFile];
    if (readers.count == 0) {
        readers.first = read;
        readers.firstLine = rdLine;
    } else if (readers.count == 1 || (readers.second == readers.first && read != readers.first)) {
        // A second of the same name gives way to the first different one: reads A, A, B end as
        // first A, second B.
        readers.second = read;
        readers.secondLine = rdLine;
    }
    ++readers.count;
}

const std::string* AssemblyReads::ReaderOf(const std::string& phdFile) const
{
    const auto found = phdFiles.find(phdFile);
    // The pointer leads into the map, so it is valid only until Start clears it.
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

std::string AssemblyReads::SharedReason(const std::string& phdFile, const std::string& read) const
{
    const std::string* other = OtherReader(phdFile, read);
    if (other == nullptr)
        return "";
    if (*other != read)
        return "is named by read " + *other + " too";
    // "named by read X too" of X itself would leave the user guessing.
    const Readers& readers = phdFiles.at(phdFile);
    // Reached only when both kept names equal read, so both lines are its own.
    return "is named by both RD blocks of " + read + ", a name that stands twice (RD lines " +
           std::to_string(readers.firstLine) + " and " + std::to_string(readers.secondLine) + ")";
}

}  // namespace Tervalion
