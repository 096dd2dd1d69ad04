#pragma once
// The bodies of the functions, one table per family of functions, attached
// to the rows of the function table by name when the registry is built.
#include <span>
#include <string_view>

#include "vek/functions/eval_access.hpp"
#include "vek/functions/registry.hpp"

namespace vek::functions::detail {

struct BodyRow {
  std::string_view name;
  FunctionBody body = nullptr;  // over values, for a registered row
  NodeBody nodes = nullptr;     // over the argument nodes, for a row whose road reads the workbook
};

constexpr BodyRow over_values(std::string_view name, FunctionBody body) { return BodyRow{name, body, nullptr}; }
constexpr BodyRow over_nodes(std::string_view name, NodeBody body) { return BodyRow{name, nullptr, body}; }

// Every family's body table. A name that is not in the function table, a
// body of a kind its row does not take, or a name given a body of one kind
// twice is a broken invariant when the registry is built.
std::span<const std::span<const BodyRow>> family_bodies();

// The family tables.
std::span<const BodyRow> array_filter_sort_bodies();
std::span<const BodyRow> array_generate_bodies();
std::span<const BodyRow> array_shape_bodies();
std::span<const BodyRow> criteria_aggregates_bodies();
std::span<const BodyRow> criteria_borrowed_bodies();
std::span<const BodyRow> database_bodies();
std::span<const BodyRow> date_build_bodies();
std::span<const BodyRow> date_clock_bodies();
std::span<const BodyRow> date_diff_bodies();
std::span<const BodyRow> date_parts_bodies();
std::span<const BodyRow> date_workdays_bodies();
std::span<const BodyRow> dist_continuous_bodies();
std::span<const BodyRow> dist_discrete_bodies();
std::span<const BodyRow> dist_f_chisq_bodies();
std::span<const BodyRow> dist_normal_bodies();
std::span<const BodyRow> dist_t_bodies();
std::span<const BodyRow> eng_bessel_bodies();
std::span<const BodyRow> eng_bitwise_bodies();
std::span<const BodyRow> eng_complex_bodies();
std::span<const BodyRow> eng_convert_bodies();
std::span<const BodyRow> eng_radix_bodies();
std::span<const BodyRow> fin_bonds_bodies();
std::span<const BodyRow> fin_conversions_bodies();
std::span<const BodyRow> fin_coupons_bodies();
std::span<const BodyRow> fin_depreciation_bodies();
std::span<const BodyRow> fin_rates_bodies();
std::span<const BodyRow> fin_securities_bodies();
std::span<const BodyRow> fin_time_value_bodies();
std::span<const BodyRow> image_bodies();
std::span<const BodyRow> information_bodies();
std::span<const BodyRow> logical_bodies();
std::span<const BodyRow> lookup_values_bodies();
std::span<const BodyRow> math_combinatorics_bodies();
std::span<const BodyRow> math_elementary_bodies();
std::span<const BodyRow> math_matrix_bodies();
std::span<const BodyRow> math_random_bodies();
std::span<const BodyRow> math_rounding_bodies();
std::span<const BodyRow> math_sums_bodies();
std::span<const BodyRow> number_systems_bodies();
std::span<const BodyRow> range_aggregates_bodies();
std::span<const BodyRow> reference_info_bodies();
std::span<const BodyRow> reference_lookups_bodies();
std::span<const BodyRow> stat_central_bodies();
std::span<const BodyRow> stat_moments_bodies();
std::span<const BodyRow> stat_percentiles_bodies();
std::span<const BodyRow> stat_ranking_bodies();
std::span<const BodyRow> stat_regression_bodies();
std::span<const BodyRow> stat_tests_bodies();
std::span<const BodyRow> text_array_bodies();
std::span<const BodyRow> text_case_bodies();
std::span<const BodyRow> text_chars_bodies();
std::span<const BodyRow> text_cut_bodies();
std::span<const BodyRow> text_join_bodies();
std::span<const BodyRow> text_numbers_bodies();
std::span<const BodyRow> text_regex_bodies();
std::span<const BodyRow> text_search_bodies();
std::span<const BodyRow> text_web_bodies();
std::span<const BodyRow> text_width_bodies();

}  // namespace vek::functions::detail
