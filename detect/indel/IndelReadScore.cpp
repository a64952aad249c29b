// The fitted read-score and veto models of the indel scan. The coefficients
// are exact double values of the fits; each model's constant offset is
// subtracted last, as in the fit.
#include "IndelReadScore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Tervalion {

namespace {

// The sum of coefficient x term over the rows of a model, in their order.
template <std::size_t N>
double SumOfTerms(const double (&terms)[N][2]) {
    // Floating-point addition depends on order, so moving rows of a model can change the last
    // digits of its result.
    double sum = 0.0;
    for (const auto& term : terms)
        sum += term[0] * term[1];
    return sum;
}

}  // namespace

double IndelReadLlr(double diff, int downstreamLen, double pIndelIR, double htDrop, double htRatio) {
    const double X = diff;
    // m is a divisor below and goes into a logarithm, hence the precondition that downstreamLen is
    // above 0.
    const double m = downstreamLen;
    const double m2 = static_cast<double>(downstreamLen * downstreamLen);
    const double P = pIndelIR / m;
    const double Q = X / m;
    const double A = pIndelIR - std::log(m);
    // With m = 100 and pIndelIR = -50, P is -0.5, A is -50 - 4.605 = -54.605 and S is -5.4605.
    const double S = A / std::sqrt(m);
    const double H = htDrop;
    // Only the distance from 0.728 counts: ratios of 0.628 and 0.828 both give 0.1.
    const double D = std::fabs(htRatio - 0.728);
    // Each row pairs a coefficient with its term: the constant, the linear terms, four squares,
    // then cross products. The row m * P brings in pIndelIR itself, up to rounding.
    const double terms[][2] = {
        {-16.3769333384104, 1.0},
        {0.00775195601067079, X},
        {-0.114276770632939, m},
        {0.000108611190394452, m2},
        {-7.35305027706051, P},
        {3.10340165578011, Q},
        {-5.78305635717803, A},
        {-4.49345744924959, S},
        {2.95459812695633, H},
        {-5.24804242403114, D},
        {-1.06303837479548e-05, X * X},
        {-1.16658712473827, Q * Q},
        {7.17410237957874e-05, A * A},
        {-8.117003438317, S * S},
        {0.00714544901347996, X * Q},
        {-2.87071649772409e-05, X * A},
        {0.0006637580721742, X * S},
        {-0.0161442155237181, X * D},
        {6.10459145100207, m * P},
        {0.000470453790819956, m * A},
        {-0.0204871621984395, m * S},
        {-0.0136518028720495, m * D},
        {8.13068613745065, A * P},
        {-0.00245020913852042, A * S},
        {-0.0104465312047725, A * D},
        {-0.00309606471812224, H * X},
        {3.34314902364967, H * P},
        {0.97995661560246, H * Q},
        {0.00261457582256316, H * A},
        {-0.188458058403185, H * S},
    };
    // Subtracting the negative offset raises the sum, so the constant part is -16.37693 + 1.49767
    // = -14.87926.
    return SumOfTerms(terms) - -1.49767;
}

// A full quadratic in four inputs: constant, linear terms, squares and the six pairwise products.
// With all inputs 0 it gives -0.1632 + 4.766585, about 4.603, which is below the 4.9 of
// IndelVetoApplies.
double IndelVetoScore(double Y, double U, double R, double H) {
    const double terms[][2] = {
        {-0.163198517519373, 1.0},
        {0.012831533844691, Y},
        {0.0063775361171149, U},
        {-0.329840658603281, R},
        {0.0693316097841828, H},
        {0.0344332968577561, Y * Y},
        {-5.26943907844938e-05, U * U},
        {-0.0235927967934839, R * R},
        {-0.0012616363345873, H * H},
        {0.0018438700950746, Y * U},
        {-0.361397046571159, Y * R},
        {0.00629749718640547, Y * H},
        {0.00550284763746928, U * R},
        {-0.00124544101993887, U * H},
        {-0.00965023048147807, R * H},
    };
    return SumOfTerms(terms) - -4.766585;
}

double MedianOrNone(std::vector<double> values) {
    // Has to precede the median step, where an empty list would count as even and index half - 1
    // would wrap around.
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    // Sorted 1, 2, 3, 4 has half 2 and gives (2 + 3) / 2 = 2.5; sorted 1, 5, 9 has half 1 and
    // gives 5.
    const double median =
        values.size() % 2 == 0 ? (values[half - 1] + values[half]) / 2.0 : values[half];
    return std::isfinite(median) ? median : -1.0;
}

}  // namespace Tervalion
