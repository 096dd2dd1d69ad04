#pragma once
// The Boost.Math error policy of the function bodies: every error is
// ignored, so an operation answers a value instead of raising (NaN for a
// domain error, an infinity for a pole or an overflow, its best estimate for
// an evaluation that does not converge). Included by .cpp files only.
#include <boost/math/policies/policy.hpp>

namespace vek::functions {

using BoostQuiet = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::rounding_error<boost::math::policies::ignore_error>,
    boost::math::policies::indeterminate_result_error<boost::math::policies::ignore_error>>;

}  // namespace vek::functions
