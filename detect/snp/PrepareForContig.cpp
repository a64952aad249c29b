// Sequence::PrepareForContig on its own, since it is the one step of the read
// statistics that reaches the read loader.
#include "AnalysisRun.h"
#include "ReadPreparation.h"
#include "Sequence.h"

namespace Tervalion {

void Sequence::PrepareForContig(Contig* contig, int minQuality, int window)
{
    this->contig = contig;
    run->LoadReadData(contig, this);
    FinishPreparation(*this, minQuality, window);
}

}  // namespace Tervalion
