// The one computation of the result records: a score from a log-likelihood ratio.
#include "ResultRecords.h"

#include <cmath>

namespace Tervalion {

int IndelSite::ScoreOfLlr(double llr)
{
    if (std::isnan(llr))
        return 0;
    double odds = std::exp(llr);
    // Beyond this 100 x odds would overflow, and the score is 100 long before.
    if (odds > 1e300)
        return 100;
    return static_cast<int>(100.0 * odds / (1.0 + odds));
}

}  // namespace Tervalion
