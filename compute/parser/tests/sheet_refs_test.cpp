#include <gtest/gtest.h>

#include "tree_shape.hpp"
#include "vek/parser/parse.hpp"

namespace vek::parser {
namespace {

using testing::parse_shape;

struct Case {
  const char* text;
  const char* shape;
};

TEST(SheetRefs, WithoutResolver) {
  const Case cases[] = {
      {"=Sheet1!A1", "(sheet 'Sheet1' A1)"},
      {"=Sheet1!$A$1:B2", "(sheet 'Sheet1' range($A$1:B2))"},
      {"=Sheet1!A:C", "(sheet 'Sheet1' cols(A1:C1048576))"},
      {"=Sheet1!1:3", "(sheet 'Sheet1' rows(A1:XFD3))"},
      {"=Sheet1!A1:C", "(sheet 'Sheet1' cols(A1:C1048576))"},
      {"=Sheet1!#REF!", "(sheet 'Sheet1' Ref)"},
      {"=Sheet1!A1:#REF!", "(sheet 'Sheet1' Ref)"},
      {"=Sheet1!MyName", "(sheet 'Sheet1' id:MyName)"},
      {"=Sheet1!A1B", "(sheet 'Sheet1' id:A1B)"},
      {"=Sheet1!A1:Sheet1!B2", "(: (sheet 'Sheet1' A1) (sheet 'Sheet1' B2))"},
      {"=Sheet1!A1 Sheet2!B1", "(isect (sheet 'Sheet1' A1) (sheet 'Sheet2' B1))"},
      {"='My Sheet'!A1", "(sheet 'My Sheet' A1)"},
      {"='It''s'!A1", "(sheet 'It's' A1)"},
      {"='Sheet1'!A1#", "ANCHORARRAY((sheet 'Sheet1' A1))"},
      {"='[x]'!A1", "(sheet '[x]' A1)"},
      {"=Sheet1:Sheet3!A1", "(3d 'Sheet1':'Sheet3' A1)"},
      {"=SUM(Jan:Mar!B2:B9)", "SUM((3d 'Jan':'Mar' range(B2:B9)))"},
      {"='Sheet 1:Sheet 3'!A1", "(3d 'Sheet 1':'Sheet 3' A1)"},
      {"=[1]Sheet1!A1", "(ext [1] 'Sheet1' A1)"},
      {"=[1]Rate", "(extname [1] 'Rate')"},
      {"=[1]Rate*2", "(* (extname [1] 'Rate') 2)"},
      {"=[1]'Q1 Data'!B2", "(ext [1] 'Q1 Data' B2)"},
      {"=[1]'Jan:Mar'!B2", "(ext3d [1] 'Jan':'Mar' B2)"},
      {"='[Book.xlsx]Sheet1'!A1", "(ext [Book.xlsx] 'Sheet1' A1)"},
      {"='C:\\data\\[Book.xlsx]Sheet1'!A1", "(ext C:\\data\\[Book.xlsx] 'Sheet1' A1)"},
      {"='[Book.xlsx]Jan:Mar'!A1", "(ext3d [Book.xlsx] 'Jan':'Mar' A1)"},
      {"=A1:B2", "range(A1:B2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_shape(c.text), c.shape) << c.text;
}

TEST(SheetRefs, NotSheetReferences) {
  const Case cases[] = {
      {"=My.Sheet!A1", "error: Parse error at position 9: unexpected trailing input"},
      {"=2024!A1", "error: Parse error at position 5: unexpected trailing input"},
      {"=Sheet1:Sheet3", "error: Parse error at position 7: unexpected trailing input"},
      {"='Sheet 1':'Sheet 3'!A1", "error: Parse error at position 10: unexpected token"},
      {"=Sheet1!SUM(A1)", "error: Parse error at position 7: unexpected trailing input"},
      {"='Data'", "error: Parse error at position 7: unexpected token"},
      {"=[1", "error: Parse error at position 1: unexpected token"},
      {"=[1]", "error: Parse error at position 4: unexpected token"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_shape(c.text), c.shape) << c.text;
}

TEST(SheetRefs, WithResolver) {
  testing::FakeResolver resolver;
  resolver.sheets = {{"Sheet1", SheetId(0, 1)}, {"Sheet3", SheetId(0, 3)},
                     {"My Sheet", SheetId(0, 9)}};
  resolver.cells[{1, 0, 0}] = CellId(0, 100);  // A1 of Sheet1
  resolver.cells[{0, 0, 0}] = CellId(0, 200);  // A1 of the zero sheet
  const Case cases[] = {
      {"=Sheet1!A1", "(sheet #1 <cell 100>)"},
      {"=Sheet1!B2:C3", "(sheet #1 range(B2@1:C3@1))"},
      {"='My Sheet'!A:A", "(sheet #9 cols(A1@9:A1048576@9))"},
      // Unknown sheet: the corners take the current sheet (none here).
      {"=Other!A1", "(sheet 'Other' <cell 200>)"},
      // 3-D and external targets are read without the resolver.
      {"=Sheet1:Sheet3!A1", "(3d #1:#3 A1)"},
      {"=Sheet1:Sheet2!A1", "(3d 'Sheet1':'Sheet2' A1)"},
      {"=[1]Sheet1!A1", "(ext [1] 'Sheet1' A1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_shape(c.text, &resolver), c.shape) << c.text;

  resolver.current = SheetId(0, 3);
  EXPECT_EQ(parse_shape("=Other!B2+B2", &resolver), "(+ (sheet 'Other' B2@3) B2@3)");
}

}  // namespace
}  // namespace vek::parser
