// The column of the position being scored: its configuration and the grouping
// of the covering reads into per-sample Sources. The scoring of a column lives
// with the column scoring.
#include "Column.h"

#include <memory>

#include "Options.h"

namespace Tervalion {

Column::~Column()
{
    DeleteAll();
}

void Column::Configure(const Options& options)
{
    options.GetSourceIdSpec(sourceIdLength, sourceIdStart);
    genotypeMask = options.snpMode;
    hetOnly = options.snpMode == 2;
}

void Column::Add(Sequence* read)
{
    if (sourceIdLength != 0) {
        for (Source* source : *this) {
            if (source->Accepts(read))
                return;
        }
    }
    std::unique_ptr<Source> source(new Source(read, sourceIdLength, sourceIdStart));
    Append(source);
}

}  // namespace Tervalion
