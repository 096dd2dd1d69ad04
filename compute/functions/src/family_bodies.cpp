#include "family_bodies.hpp"

namespace vek::functions::detail {

// Each family of functions defines its body table in its own source file and
// adds it here.
std::span<const std::span<const BodyRow>> family_bodies() {
  static const std::span<const BodyRow> kFamilies[] = {
      array_filter_sort_bodies(),
      array_generate_bodies(),
      array_shape_bodies(),
      criteria_aggregates_bodies(),
      database_bodies(),
      date_build_bodies(),
      date_clock_bodies(),
      date_diff_bodies(),
      date_parts_bodies(),
      date_workdays_bodies(),
      dist_continuous_bodies(),
      dist_discrete_bodies(),
      dist_f_chisq_bodies(),
      dist_normal_bodies(),
      dist_t_bodies(),
      eng_bessel_bodies(),
      eng_bitwise_bodies(),
      eng_complex_bodies(),
      eng_convert_bodies(),
      eng_radix_bodies(),
      fin_bonds_bodies(),
      fin_conversions_bodies(),
      fin_coupons_bodies(),
      fin_depreciation_bodies(),
      fin_rates_bodies(),
      fin_securities_bodies(),
      fin_time_value_bodies(),
      image_bodies(),
      information_bodies(),
      logical_bodies(),
      lookup_values_bodies(),
      math_combinatorics_bodies(),
      math_elementary_bodies(),
      math_matrix_bodies(),
      math_random_bodies(),
      math_rounding_bodies(),
      math_sums_bodies(),
      number_systems_bodies(),
      reference_info_bodies(),
      reference_lookups_bodies(),
      stat_central_bodies(),
      stat_moments_bodies(),
      stat_percentiles_bodies(),
      stat_ranking_bodies(),
      stat_regression_bodies(),
      stat_tests_bodies(),
      text_array_bodies(),
      text_case_bodies(),
      text_chars_bodies(),
      text_cut_bodies(),
      text_join_bodies(),
      text_numbers_bodies(),
      text_regex_bodies(),
      text_search_bodies(),
      text_web_bodies(),
      text_width_bodies(),
  };
  return kFamilies;
}

}  // namespace vek::functions::detail
