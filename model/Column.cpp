// The column of the position being scored: its configuration and the grouping
// of the covering reads into per-sample Sources. The scoring of a column lives
// with the column scoring.
#include "Column.h"

#include <iterator>
#include <memory>

#include "Options.h"

namespace Tervalion {

Column::~Column()
{
    splice(end(), spare);
    AutoPtrList<Source>::DeleteAll();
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
    if (spare.empty()) {
        std::unique_ptr<Source> source(new Source(read, sourceIdLength, sourceIdStart));
        Append(source);
        return;
    }
    spare.front()->Restart(read, sourceIdLength, sourceIdStart);
    splice(end(), spare, spare.begin());
    current = std::prev(end());
}

void Column::DeleteAll()
{
    spare.splice(spare.begin(), *this);
    current = end();
}

}  // namespace Tervalion
