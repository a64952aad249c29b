// Fuzz target for the ACE reader: the input's first byte chooses the
// settings (reference mode, indel detection, verbosity), the rest is written
// as the ACE file of an empty project of this process. The index pass runs,
// then the contig pass for each entry and the loader for each read (whose
// PHD and .poly files are missing). Malformed input is a ParseError or the
// integer 1, the String errors const char*; anything else is a fault, and
// so is a contig or a loaded read that breaks its own rules, or a PHD file
// found anywhere (the project holds none).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "../FuzzSupport.h"
#include "AceFileReader.h"
#include "AnalysisRun.h"
#include "Application.h"
#include "Contig.h"
#include "Options.h"
#include "ParseError.h"
#include "Sequence.h"
#include "StringPredicate.h"

namespace {

const std::string* project = nullptr;

// At most this many contigs and reads of each are read, so that no input
// makes one run take minutes.
const std::size_t maxContigs = 16;
const int maxReads = 64;

void Check(bool rule)
{
    if (!rule)
        std::abort();
}

void CheckContig(const Tervalion::Contig& contig)
{
    Check(contig.readNames.size() == contig.size());
    Check(contig.paddedLength == contig.consensus.paddedLength);
    for (const Tervalion::Sequence* read : contig) {
        Check(read->nameIndex >= 0 && static_cast<std::size_t>(read->nameIndex) < contig.readNames.size());
        Check(contig.readNames[static_cast<std::size_t>(read->nameIndex)] == read->name);
    }
    for (const auto& entry : contig.columnSites)
        Check(contig.columnSites.count(entry.first) == 1 && entry.second.position == entry.first);
    for (const auto& entry : contig.verifiedSites)
        Check(entry.second.position == entry.first);
}

void CheckRead(const Tervalion::Sequence& read)
{
    Check(read.length >= 0 && read.length <= read.paddedLength);
    Check(read.clipEnd <= read.length);
    // The PHD folder is empty: no name in the input reaches a file outside it.
    Check(!read.phdLoaded && !read.usable);
    for (int k = 1; k <= read.length; ++k) {
        const char base = read.base[k];
        Check(base == 'A' || base == 'C' || base == 'G' || base == 'T' || base == 'N');
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    project = &FuzzSupport::MakeProjectFolder("ace-fuzz");
    FuzzSupport::SilenceErrorStream();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string acePath = *project + "/edit_dir/fuzz.ace";
    FuzzSupport::WriteInput(acePath, data + 1, size - 1);

    Tervalion::Options options;
    Tervalion::Application::AssignStartUpValues(options);
    options.refMode = data[0] % 3;
    options.indelOn = (data[0] & 4) != 0;
    options.verbosity = (data[0] >> 3) % 4;
    Tervalion::AnalysisRun run;
    run.options = &options;
    run.aceFile = acePath;
    run.phdDir = (*project + "/phd_dir/").c_str();
    run.polyDir = (*project + "/poly_dir/").c_str();
    run.verifiedTags = {"repeat", "verified"};
    run.columnTags = {"column", "verified"};
    run.columnIndelTags = {"columnIndel"};
    Tervalion::StringTrue selector;
    Tervalion::AceFileReader reader(acePath, &options, &run, &selector);
    try {
        const std::vector<Tervalion::ContigIndexEntry> index = reader.ReadContigIndex();
        for (std::size_t c = 0; c < index.size() && c < maxContigs; ++c) {
            std::unique_ptr<Tervalion::Contig> contig = reader.ReadContig(index[c]);
            CheckContig(*contig);
            int loaded = 0;
            for (Tervalion::Sequence* read : *contig) {
                if (++loaded > maxReads)
                    break;
                run.LoadReadData(contig.get(), read);
                CheckRead(*read);
            }
        }
    } catch (const Tervalion::ParseError&) {
    } catch (int code) {
        Check(code == 1);
    } catch (const char*) {
    }
    return 0;
}
