// Fuzz target for the read loader's PHD and .poly reading: one read "r" of
// an ACE file that this target writes, its PHD and .poly files made from the
// input. The input's first byte chooses the read (orientation, length and
// pads) and the manual tag type; the next two give the PHD file's length
// (little-endian, cut to what is there); then come the PHD file and, after
// it, the .poly file. Malformed data is the integer 1; anything else is a
// fault, and so is a loaded read that breaks its own rules.
#include <cmath>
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
#include "Sequence.h"
#include "StringPredicate.h"

namespace {

const std::string* project = nullptr;

void Check(bool rule)
{
    if (!rule)
        std::abort();
}

// The ACE file of one contig with the read r: padded bases of the chosen
// length, a pad every fifth column when asked.
std::string AceText(uint8_t choice)
{
    const int length = 1 + (choice >> 3) % 24;
    std::string bases;
    for (int i = 0; i < length; ++i)
        bases += (choice & 2) != 0 && i % 5 == 4 ? '*' : "ACGTN"[i % 5];
    const char* orientation = (choice & 1) != 0 ? "C" : "U";
    const std::string count = std::to_string(length);
    return "AS 1 1\n\nCO c " + count + " 1 0 U\n" + bases + "\n\nAF r " + orientation + " 1\n\nRD r " + count +
           " 0 0\n" + bases +
           "\n\nQA 1 " + std::to_string(length) + " 1 " + std::to_string(length) +
           "\nDS CHROMAT_FILE: r PHD_FILE: r.phd.1 TIME: x\n";
}

void CheckRead(const Tervalion::Contig& contig, const Tervalion::Sequence& read)
{
    const int n = read.length;
    Check(read.phdPeak[0] == 0 && read.phdPeak[n + 1] == 2147483647);
    for (int i = 1; i <= n; ++i) {
        Check(read.quality[i] <= 59);
        Check(read.ampA[i] >= 0 && read.ampC[i] >= 0 && read.ampG[i] >= 0 && read.ampT[i] >= 0);
        Check(read.baseAmp[i] >= 0 && read.secondAmp[i] >= 0);
        Check(std::isfinite(read.ampRatio[i]));
        Check(read.secondBase[i] == read.rawSecondBase[i]);
        Check(read.secondBase[i] != read.base[i] || read.base[i] == 'N');
    }
    for (const auto& entry : contig.manualGenotypes) {
        Check(entry.first == entry.second.position);
        Check(entry.first >= read.alignedStart && entry.first < read.alignedStart + read.paddedLength);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    project = &FuzzSupport::MakeProjectFolder("readfiles-fuzz");
    FuzzSupport::SilenceErrorStream();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t choice = data[0];
    std::size_t phdSize = static_cast<std::size_t>(data[1]) | static_cast<std::size_t>(data[2]) << 8;
    if (phdSize > size - 3)
        phdSize = size - 3;
    const std::string ace = AceText(choice);
    FuzzSupport::WriteInput(*project + "/edit_dir/fuzz.ace", reinterpret_cast<const uint8_t*>(ace.data()), ace.size());
    FuzzSupport::WriteInput(*project + "/phd_dir/r.phd.1", data + 3, phdSize);
    FuzzSupport::WriteInput(*project + "/poly_dir/r.poly", data + 3 + phdSize, size - 3 - phdSize);

    Tervalion::Options options;
    Tervalion::Application::AssignStartUpValues(options);
    Tervalion::AnalysisRun run;
    run.options = &options;
    run.aceFile = *project + "/edit_dir/fuzz.ace";
    run.phdDir = (*project + "/phd_dir/").c_str();
    run.polyDir = (*project + "/poly_dir/").c_str();
    run.manualTags = {(choice & 4) != 0 ? "manual" : ""};
    Tervalion::StringTrue selector;
    Tervalion::AceFileReader reader(run.aceFile, &options, &run, &selector);
    const std::vector<Tervalion::ContigIndexEntry> index = reader.ReadContigIndex();
    Check(index.size() == 1);
    std::unique_ptr<Tervalion::Contig> contig = reader.ReadContig(index[0]);
    Check(contig->size() == 1);
    Tervalion::Sequence& read = *contig->front();
    try {
        run.LoadReadData(contig.get(), &read);
    } catch (int code) {
        Check(code == 1);
        return 0;
    }
    CheckRead(*contig, read);
    return 0;
}
