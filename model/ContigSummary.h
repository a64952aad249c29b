// What the driver keeps of one analysed contig once the contig itself is
// deleted: its name and deep copies of its SNP sites (with their genotype
// calls), its microsatellites and its indel sites. The ACE tag write-back
// reads the list of them at the end of the run. The copied sites'
// SnpSite::columnIndelTag pointers are not valid once the contig is deleted;
// nothing that reads a summary follows them.
#pragma once

#include <string>
#include <vector>

#include "Contig.h"

namespace Tervalion {

struct ContigSummary {
    std::string contigName;                 // the name of Contig::consensus
    SiteMap<SnpSite> snpSites;              // copy of Contig::snpSites
    SiteMap<RepeatSite> microsatellites;    // copy of Contig::microsatellites; empty without -ms
    std::vector<IndelSite> indelSites;      // copy of Contig::indelSites; empty without -indel
};

}  // namespace Tervalion
