// JSON forms of cell formats, cell properties and conditional-format records.
#include <gtest/gtest.h>

#include "vek/document/cell_format.hpp"
#include "vek/document/cell_properties.hpp"
#include "vek/document/cf_records.hpp"
#include "vek/json/reader.hpp"
#include "vek/json/writer.hpp"

namespace vek::document {
namespace {

template <class T>
std::string error_of(std::expected<T, json::JsonError> r) {
  return r ? std::string("<ok>") : r.error().reason();
}

TEST(CellFormatJson, FontSizeIsPointsInJsonAndThousandthsHeld) {
  struct Case {
    const char* json;
    std::uint32_t held;
  };
  const Case cases[] = {{"11", 11000},     {"10.5", 10500},  {"12.3456", 12346}, {"1000", 1000},
                        {"999.5", 999500}, {"-3", 0},        {"1e12", 4294967295u}};
  for (const Case& c : cases) {
    auto f = cell_format_from_json(std::string("{\"fontSize\":") + c.json + "}");
    ASSERT_TRUE(f) << c.json << ": " << f.error().message();
    EXPECT_EQ(f->font_size->thousandths, c.held) << c.json;
  }
  CellFormat f;
  f.font_size = FontSize{11000};
  EXPECT_EQ(cell_format_to_json(f), R"({"fontSize":11.0})");
}

TEST(CellFormatJson, ReadingAndWriting) {
  EXPECT_EQ(cell_format_to_json(*cell_format_from_json("{}")), "{}");
  EXPECT_TRUE(cell_format_from_json(R"({"bold":null})")->empty());
  EXPECT_TRUE(cell_format_from_json(R"({"x":{"deep":[1,{"a":[]}]},"bold":true} )"));
  CellFormat two;
  two.font_family = "Calibri";
  two.bold = true;
  EXPECT_EQ(cell_format_to_json(two), R"({"fontFamily":"Calibri","bold":true})");

  const std::pair<const char*, const char*> bad[] = {
      {R"({"indent":2.5})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"indent":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"fontCharset":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"bold":"true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"bold":null,"bold":null})", "duplicate field `bold`"},
      {R"({"verticalAlign":"center"})",
       "unknown variant `center`, expected one of `top`, `middle`, `bottom`, `justify`, `distributed`"},
      {R"({"underlineType":{"double":{}}})", "invalid type: map, expected unit"},
      {"{} x", "trailing characters"},
  };
  for (const auto& [text, want] : bad) EXPECT_EQ(error_of(cell_format_from_json(text)), want) << text;
  EXPECT_EQ(cell_format_from_json(R"({"underlineType":{"double":null}})")->underline_type, UnderlineType::Double);
  EXPECT_EQ(cell_format_from_json(R"({"textRotation":-90})")->text_rotation, -90);
  std::string nulls = "[null";
  for (int i = 1; i < 34; ++i) nulls += ",null";
  EXPECT_TRUE(cell_format_from_json(nulls + "]")->empty());
  EXPECT_NE(error_of(cell_format_from_json("[null]")).find("expected struct CellFormat with 34 elements"),
            std::string::npos);
}

TEST(CellFormatJson, BordersAndGradients) {
  auto f = cell_format_from_json(
      R"({"borders":{"top":null,"left":{},"diagonalUp":true,"right":["thin","#FF0000",0.5]},)"
      R"("gradientFill":{"gradientType":"linear","center":null,"stops":[[0,"#000000"],{"position":1,"color":"#FFF"}]}})");
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_FALSE(f->borders->top);
  EXPECT_EQ(f->borders->left, CellBorderSide{});
  EXPECT_EQ(f->borders->right->style, BorderStyle::Thin);
  EXPECT_EQ(f->gradient_fill->stops.size(), 2u);
  EXPECT_EQ(cell_format_to_json(*f),
            R"({"gradientFill":{"gradientType":"linear","stops":[{"position":0.0,"color":"#000000"},)"
            R"({"position":1.0,"color":"#FFF"}]},"borders":{"right":{"style":"thin","color":"#FF0000",)"
            R"("colorTint":0.5},"left":{},"diagonalUp":true}})");
  EXPECT_EQ(error_of(cell_format_from_json(R"({"gradientFill":{"gradientType":"x"}})")), "missing field `stops`");
  EXPECT_EQ(error_of(cell_format_from_json(R"({"gradientFill":{"stops":[]}})")), "missing field `gradientType`");
  EXPECT_EQ(error_of(cell_format_from_json(R"({"gradientFill":{"gradientType":"x","stops":[null]}})")),
            "invalid type: null, expected struct GradientStopFormat");
}

TEST(FormulaCacheProvenanceJson, DefaultsAreLeftOut) {
  EXPECT_TRUE(formula_cache_provenance_from_json("{}")->empty());
  EXPECT_TRUE(formula_cache_provenance_from_json("[]")->empty());
  EXPECT_TRUE(formula_cache_provenance_from_json(R"({"forceRecalc":false})")->empty());
  auto p = formula_cache_provenance_from_json(R"({"state":"staleImported","forceRecalc":true})");
  ASSERT_TRUE(p);
  EXPECT_EQ(formula_cache_provenance_to_json(*p), R"({"state":"staleImported","forceRecalc":true})");
  EXPECT_EQ(formula_cache_provenance_from_json(R"({"cachedValuePresence":{"nonEmpty":null}})")->cached_value_presence,
            CachedValuePresence::NonEmpty);
  EXPECT_NE(error_of(formula_cache_provenance_from_json(R"({"state":{"nonEmpty":null}})")).find("unknown variant"),
            std::string::npos);
  EXPECT_NE(error_of(formula_cache_provenance_from_json(R"({"state":null})")), "<ok>");
  EXPECT_FALSE(formula_cache_provenance_from_json(R"({"cachedValueKind":null})")->cached_value_kind);
  EXPECT_NE(error_of(formula_cache_provenance_from_json(R"({"cachedValueKind":256})")), "<ok>");
  EXPECT_TRUE(formula_cache_provenance_from_json(R"({"ownerGeneration":18446744073709551615})"));
  EXPECT_NE(error_of(formula_cache_provenance_from_json(R"({"ownerGeneration":-1})")), "<ok>");
}

TEST(CellPropertiesJson, ArrayLengthsAndNulls) {
  EXPECT_TRUE(cell_properties_from_json("{}")->empty());
  EXPECT_EQ(cell_properties_from_json(R"({"s":3})")->s, 3u);
  EXPECT_NE(error_of(cell_properties_from_json("[null,null,null,null,null,null,null]")).find("invalid length 8, expected struct CellProperties with 16 elements"),
            std::string::npos);
  EXPECT_NE(error_of(cell_properties_from_json(R"({"phonetic":null})")), "<ok>");
  EXPECT_NE(error_of(cell_properties_from_json(R"({"formulaResultType":256})")), "<ok>");
  CellProperties only_s;
  only_s.s = 3;
  EXPECT_EQ(cell_properties_to_json(only_s), R"({"s":3})");
}

TEST(CfRecordsJson, StylesAndValueReferences) {
  EXPECT_EQ(*cf_style_from_json(" {} "), CFStyle{});
  EXPECT_TRUE(cf_style_from_json(R"({"shadow":1,"bold":true})"));
  EXPECT_EQ(error_of(cf_style_from_json(R"({"bold":true,"bold":false})")), "duplicate field `bold`");
  EXPECT_EQ(cf_style_from_json(R"({"borderStyle":"thin"})")->border_style, BorderStyle::Thin);
  EXPECT_NE(error_of(cf_style_from_json(R"({"borderStyle":"Thin"})")), "<ok>");
  EXPECT_EQ(cf_style_from_json(R"({"borderTopStyle":"Thin"})")->border_top_style, "Thin");
  CFStyle s;
  s.bold = true;
  s.border_style = BorderStyle::Dashed;
  EXPECT_EQ(cf_style_to_json_text(s), R"({"bold":true,"borderStyle":"dashed"})");

  const char* point = R"({"value":{"kind":"autoMin"},"color":"#fff"})";
  auto scale = cf_color_scale_from_json(std::string(R"({"minPoint":)") + point + R"(,"maxPoint":)" + point + "}");
  ASSERT_TRUE(scale) << scale.error().message();
  EXPECT_TRUE(std::holds_alternative<cf_value_ref::AutoMin>(scale->min_point.value));
  EXPECT_TRUE(scale->points.empty());
  EXPECT_EQ(error_of(cf_color_scale_from_json(std::string(R"({"minPoint":)") + point + "}")),
            "missing field `maxPoint`");
  EXPECT_NE(error_of(cf_color_scale_from_json(
                R"({"minPoint":{"value":{"kind":"number","value":1},"color":"x"},"maxPoint":)" + std::string(point) +
                "}")),
            "<ok>");
  EXPECT_NE(error_of(cf_color_scale_from_json(R"({"minPoint":{"value":{"kind":"num"},"color":"x"},"maxPoint":)" +
                                              std::string(point) + "}")),
            "<ok>");
  CFColorPoint p;
  p.value = cf_value_ref::Number{5};
  p.color = "#ff0000";
  p.color_tint = std::numeric_limits<double>::infinity();
  CFColorScale cs{{}, p, std::nullopt, p};
  EXPECT_EQ(cf_color_scale_to_json_text(cs),
            R"({"minPoint":{"value":{"kind":"num","value":5.0},"ooxmlValue":null,"color":"#ff0000","colorTheme":null,)"
            R"("colorTint":null,"colorIndexed":null,"colorAuto":null,"extLstXml":null},"maxPoint":{"value":{"kind":"num",)"
            R"("value":5.0},"ooxmlValue":null,"color":"#ff0000","colorTheme":null,"colorTint":null,"colorIndexed":null,)"
            R"("colorAuto":null,"extLstXml":null}})");
}

TEST(CfRecordsJson, DataBarsAndIconSets) {
  const char* point = R"({"value":{"kind":"min"},"color":"#fff"})";
  const std::string bar_prefix = std::string(R"({"minPoint":)") + point + R"(,"maxPoint":)" + point;
  EXPECT_EQ(error_of(cf_data_bar_from_json(bar_prefix + "}")), "missing field `positiveColor`");
  auto bar = cf_data_bar_from_json(bar_prefix + R"(,"positiveColor":"#638EC6","direction":"rightToLeft"})");
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->direction, CFDataBarDirection::RightToLeft);

  auto icons = cf_icon_set_from_json(R"({"iconSetName":"5Boxes"})");
  ASSERT_TRUE(icons);
  EXPECT_TRUE(icons->thresholds.empty());
  auto custom = cf_icon_set_from_json(R"({"iconSetName":"3Arrows","customIcons":[null,{"iconSet":"3Flags","iconId":2}]})");
  ASSERT_TRUE(custom);
  ASSERT_EQ(custom->custom_icons.size(), 2u);
  EXPECT_FALSE(custom->custom_icons[0]);
  EXPECT_EQ(custom->custom_icons[1]->icon_set, CFIconSetName::ThreeFlags);
  EXPECT_EQ(cf_icon_set_to_json_text(*custom),
            R"({"iconSetName":"3Arrows","customIcons":[null,{"iconSet":"3Flags","iconId":2}]})");
  EXPECT_NE(error_of(cf_icon_set_from_json(R"({"iconSetName":"3arrows"})")), "<ok>");
}

TEST(CfRecordsJson, RulesAndFormats) {
  auto r = cf_rule_from_json(R"({"type":"expression","id":"r1","priority":2,"formula":"A1>0","style":{}})");
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_TRUE(std::holds_alternative<cf_rule::Formula>(*r));
  EXPECT_EQ(json::to_text(cf_rule_to_json(std::span(&*r, 1))[0]),
            R"({"type":"formula","id":"r1","priority":2,"formula":"A1>0","style":{}})");

  cf_rule::CellValue cv;
  cv.id = "c";
  cv.priority = 1;
  cv.op = CFOperator::Between;
  cv.value1 = json::Value(std::uint64_t{1});
  cv.value2 = json::Value("x");
  ConditionalFormat f;
  f.id = "cf-1";
  f.sheet_id = "00000000000000000000000000000001";
  f.ranges = {SheetRangeRaw{0, 0, 3, 1}};
  f.rules = {CFRule(cv)};
  EXPECT_EQ(json::to_text(conditional_format_to_value(f)),
            R"({"id":"cf-1","sheetId":"00000000000000000000000000000001","ranges":[{"startRow":0,"startCol":0,)"
            R"("endRow":3,"endCol":1}],"rules":[{"type":"cellValue","id":"c","priority":1,"operator":"between",)"
            R"("value1":1,"value2":"x","style":{}}]})");
  auto back = conditional_format_from_json(json::to_text(conditional_format_to_value(f)));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, f);
}

TEST(CfRecordsJson, OrderRuleValuesByPriority) {
  std::vector<json::Value> rules;
  for (const char* t : {R"({"priority":2,"n":0})", R"({"priority":1,"n":1})", R"({"n":2})", R"({"priority":1,"n":3})",
                        R"({"priority":1.5,"n":4})", "7"}) {
    rules.push_back(*json::parse(t));
  }
  order_rule_values_by_priority(rules);
  std::string order;
  for (const auto& r : rules) order += r.is_object() ? json::to_text(*r.find("n")) : "x";
  EXPECT_EQ(order, "1302" "4x");
}

TEST(CfRecordsJson, DataBarPreset) {
  const DataBarPreset p = data_bar_preset_rule("db-blue", "Blue", "#638EC6", "#FF0000", false);
  EXPECT_EQ(json::to_json(p),
            R"({"id":"db-blue","name":"Blue","dataBar":{"minPoint":{"value":{"kind":"min"},"ooxmlValue":null,)"
            R"("color":"#638EC6","colorTheme":null,"colorTint":null,"colorIndexed":null,"colorAuto":null,)"
            R"("extLstXml":null},"maxPoint":{"value":{"kind":"max"},"ooxmlValue":null,"color":"#638EC6",)"
            R"("colorTheme":null,"colorTint":null,"colorIndexed":null,"colorAuto":null,"extLstXml":null},)"
            R"("positiveColor":"#638EC6","negativeColor":"#FF0000","gradient":false,"axisPosition":"automatic",)"
            R"("showValue":true}})");
}

}  // namespace
}  // namespace vek::document
