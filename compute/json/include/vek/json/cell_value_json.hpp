#pragma once
// The JSON form of cell values, written as text or built as a tree; both give
// the same members in the same order:
//   Number   the number (null when not finite)      Text     the string
//   Boolean  true / false                           Null     null
//   Error    {"type":"error","value":<kind name>[,"message":<text>]}
//   Array    an array of rows, each an array of elements in this form
//   Control  {"type":"control","controlType":"checkbox","checked":b,"value":b}
//   Image    {"type":"image","source":s,"altText":s|null,"sizing":"fit"|...,
//             "height":n|null,"width":n|null}
// and the reader of that form from a JSON tree.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vek/json/value.hpp"
#include "vek/json/value_builder.hpp"
#include "vek/json/writer.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::json {

class Reader;

// Appends the form of `v` to the writer.
void serialize(const types::CellValue& v, Writer& w);
// The form of `v` as a tree.
Value to_json_value(const types::CellValue& v);

// Writes the image's members "source", "altText", "sizing", "height" and
// "width" into the object the writer has open.
void write_image_members(Writer& w, const types::CellImage& image);

// Image members of the tree form. Each stores its member under its key,
// replacing a member of that name already present.
void insert_alt_text_member(Object& image, std::optional<std::string_view> alt_text);
void insert_sizing_member(Object& image, types::CellImageSizing sizing);

// Cell values as fields of records (writing only).
void json_write(Writer& w, const types::CellValue& v);
void json_write(ValueBuilder& b, const types::CellValue& v);

// The value a JSON tree holds, or the reader's failure message: numbers,
// strings, booleans and null as themselves (a number that is not finite is
// a #NUM! error, negative zero zero), arrays of rows (shorter rows filled
// with empties), and objects tagged by "type" for errors, images and
// checkbox controls; an object of no known type is a #CALC! error.
std::expected<types::CellValue, std::string> content_into_cell_value(const Value& v);

// The same from the value ahead of the reader: scalars are read straight
// from the text, arrays and objects through a tree. A refused value fails
// the read at the place after it.
types::CellValue read_cell_value(Reader& r);

}  // namespace vek::json
