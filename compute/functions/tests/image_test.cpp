#include <gtest/gtest.h>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;
using types::CellImage;
using types::CellImageSizing;

constexpr std::string_view kAddress = "https://example.com/a.png";

CellValue picture(std::string_view source, std::optional<std::string_view> alt = std::nullopt,
                  CellImageSizing sizing = CellImageSizing::Fit, std::optional<std::uint32_t> height = std::nullopt,
                  std::optional<std::uint32_t> width = std::nullopt) {
  CellImage image{types::SharedText(source)};
  if (alt) image.alt_text = types::SharedText(*alt);
  image.sizing = sizing;
  image.height = height;
  image.width = width;
  return CellValue::image(std::move(image));
}

TEST(ImageFunction, AddressesAndSizing) {
  const CellValue kUnsupported = E(K::Value, "IMAGE: unsupported image URL");
  const CellValue kNeedsBoth = E(K::Value, "IMAGE: custom sizing requires height and width");
  const CellValue kNeedsCustom = E(K::Value, "IMAGE: height and width require custom sizing");
  const CellValue a = T(kAddress);
  expect_calls({
      {"address alone", call("IMAGE", {a}), picture(kAddress)},
      {"upper-case scheme kept", call("IMAGE", {T("HTTPS://x.org/p")}), picture("HTTPS://x.org/p")},
      {"plain http", call("IMAGE", {T("http://x.org/p")}), kUnsupported},
      {"space inside", call("IMAGE", {T("https://x.org/a b")}), kUnsupported},
      {"leading space kept", call("IMAGE", {T(" https://x.org/p")}), picture(" https://x.org/p")},
      {"no-break space inside", call("IMAGE", {T("https://x.org/a\xC2\xA0" "b")}), kUnsupported},
      {"data png", call("IMAGE", {T("data:image/png;base64,AAAA")}), picture("data:image/png;base64,AAAA")},
      {"data bmp", call("IMAGE", {T("data:image/bmp;base64,AAAA")}), kUnsupported},
      {"blob", call("IMAGE", {T("blob:xyz")}), picture("blob:xyz")},
      {"empty address", call("IMAGE", {T("   ")}), kUnsupported},
      {"number address", call("IMAGE", {N(1)}), kUnsupported},
      {"empty alternative text, original", call("IMAGE", {a, T(""), N(2)}),
       picture(kAddress, std::nullopt, CellImageSizing::Original)},
      {"alternative text", call("IMAGE", {a, T("Logo")}), picture(kAddress, "Logo")},
      {"custom", call("IMAGE", {a, T("alt"), N(3), N(100), N(50.5)}),
       picture(kAddress, "alt", CellImageSizing::Custom, 100, 51)},
      {"width rounds to 0", call("IMAGE", {a, T("alt"), N(3), N(100), N(0.3)}),
       picture(kAddress, "alt", CellImageSizing::Custom, 100, 0)},
      {"height without custom", call("IMAGE", {a, T("alt"), N(1), N(100)}), kNeedsCustom},
      {"custom with height only", call("IMAGE", {a, T("alt"), N(3), N(100)}), kNeedsBoth},
      {"custom without sizes", call("IMAGE", {a, T("alt"), N(3)}), kNeedsBoth},
      {"both sizes without custom", call("IMAGE", {a, T("alt"), N(0), N(10), N(10)}), kNeedsCustom},
      {"sizing 1.5", call("IMAGE", {a, T("alt"), N(1.5)}), E(K::Value)},
      {"sizing 4", call("IMAGE", {a, T("alt"), N(4)}), E(K::Value)},
      {"sizing TRUE is fill", call("IMAGE", {a, T("alt"), B(true)}), picture(kAddress, "alt", CellImageSizing::Fill)},
      {"FALSE height", call("IMAGE", {a, T("alt"), N(3), B(false), N(10)}), E(K::Value)},
      {"height beyond 32 bits", call("IMAGE", {a, T("alt"), N(3), N(4294967296.0), N(10)}), E(K::Value)},
      {"bad height before the sizing check", call("IMAGE", {a, T("alt"), N(1), N(-1)}), E(K::Value)},
      {"error source", call("IMAGE", {E(K::Na, "m")}), E(K::Na)},
      {"error alternative text", call("IMAGE", {a, E(K::Div0)}), E(K::Div0)},
      {"lifted over addresses", call("IMAGE", {row({a, T("blob:z")})}), row({picture(kAddress), picture("blob:z")})},
  });
}

}  // namespace
}  // namespace vek::functions::testing
